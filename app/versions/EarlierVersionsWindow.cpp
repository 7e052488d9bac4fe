#include "EarlierVersionsWindow.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "memo/ShownLine.h"
#include "journal/Journal.h"
#include "journal/Recorder.h"

namespace {

constexpr qsizetype kLongestLineShown = 60;

QString reasonText(journal::VersionReason reason) {
    switch (reason) {
    case journal::VersionReason::Save:
        return QStringLiteral("заменён при сохранении");
    case journal::VersionReason::Load:
        return QStringLiteral("заменён загрузкой");
    case journal::VersionReason::Restore:
        return QStringLiteral("заменён восстановлением");
    case journal::VersionReason::EarlierVersion:
        return QStringLiteral("заменён прежней версией");
    case journal::VersionReason::DeletedAtStart:
        return QStringLiteral("удалён при запуске");
    case journal::VersionReason::NotSavedAtClose:
        return QStringLiteral("не сохранён при закрытии");
    }
    return {};
}

// The text as the user reads it: invalid bytes as U+FFFD, control characters too.
QString readable(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString lastLine(const std::string& bytes) {
    std::string_view last;
    journal::forEachLine(bytes, [&last](const journal::Line& line) {
        if (!line.text.empty()) {
            last = line.text;
        }
    });
    return shownLine(last, kLongestLineShown);
}

} // namespace

TEarlierVersionsWindow::TEarlierVersionsWindow(const journal::EarlierVersions& versions, QWidget* parent)
    : QDialog(parent), versions_(versions) {
    setWindowTitle(QStringLiteral("Прежние версии"));
    setAccessibleName(QStringLiteral("Прежние версии журнала"));
    auto* layout = new QVBoxLayout(this);

    List = new QListWidget(this);
    List->setAccessibleName(QStringLiteral("Прежние версии, новые сверху"));
    layout->addWidget(List);
    Empty = new QLabel(QStringLiteral("Прежних версий журнала этой папки нет."), this);
    layout->addWidget(Empty);

    Preview = new QPlainTextEdit(this);
    Preview->setReadOnly(true);
    Preview->setAccessibleName(QStringLiteral("Текст выбранной версии"));
    // Tab moves on, as everywhere else in the program.
    Preview->setTabChangesFocus(true);
    layout->addWidget(Preview, 1);

    auto* buttons = new QDialogButtonBox(this);
    LoadButton = buttons->addButton(QStringLiteral("Загрузить эту версию"), QDialogButtonBox::AcceptRole);
    CloseButton = buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TEarlierVersionsWindow::loadChosen);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(List, &QListWidget::currentRowChanged, this, &TEarlierVersionsWindow::showChosen);
    connect(List, &QListWidget::itemDoubleClicked, this, &TEarlierVersionsWindow::loadChosen);
    // Enter anywhere in the window loads the version chosen.
    LoadButton->setDefault(true);

    for (journal::EarlierVersion& version : versions_.list()) {
        std::string bytes;
        try {
            bytes = versions_.read(version);
        } catch (const journal::JournalFileError&) {
            continue; // gone or damaged since it was listed
        }
        List->addItem(describe(version, bytes));
        listed_.push_back(std::move(version));
    }
    Empty->setVisible(List->count() == 0);
    List->setVisible(List->count() > 0);
    LoadButton->setEnabled(List->count() > 0);
    resize(560, 420);
    if (List->count() > 0) {
        List->setCurrentRow(0);
        List->setFocus();
    } else {
        CloseButton->setFocus();
    }
}

QString TEarlierVersionsWindow::describe(const journal::EarlierVersion& version, const std::string& bytes) {
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(version.keptAt.time_since_epoch()).count());
    // To the second: versions kept within one minute must not look alike.
    const QLocale locale;
    QString time = locale.timeFormat(QLocale::ShortFormat);
    if (!time.contains(u's')) {
        time.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
    }
    QString text = QStringLiteral("%1, %2; %3 байт; измерений: %4")
                       .arg(locale.toString(when.date(), QLocale::ShortFormat) + u' ' + locale.toString(when.time(), time),
                            reasonText(version.reason),
                            QLocale().toString(static_cast<qulonglong>(version.size)),
                            QLocale().toString(static_cast<qulonglong>(journal::countFinishedMeasurements(bytes))));
    const QString last = lastLine(bytes);
    if (!last.isEmpty()) {
        text += QStringLiteral("\n    ") + last;
    }
    return text;
}

void TEarlierVersionsWindow::showChosen() {
    const int row = List->currentRow();
    if (row < 0 || row >= static_cast<int>(listed_.size())) {
        Preview->clear();
        return;
    }
    try {
        Preview->setPlainText(readable(versions_.read(listed_[static_cast<std::size_t>(row)])));
    } catch (const journal::JournalFileError& e) {
        Preview->setPlainText(QString::fromUtf8(e.what()));
    }
}

void TEarlierVersionsWindow::loadChosen() {
    const int row = List->currentRow();
    if (row < 0 || row >= static_cast<int>(listed_.size())) {
        return;
    }
    const std::string bytes = versions_.read(listed_[static_cast<std::size_t>(row)]);
    accept();
    emit loadRequested(bytes);
}
