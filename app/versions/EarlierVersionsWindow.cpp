/*
 * Shows the kept versions of the journal in a dialog and passes the bytes of the one chosen to
 * whoever listens to its signals. The constructor reads each version once to describe it, filling
 * List and listed_ side by side, so a row number in one is an index into the other. Moving through
 * the list reads the chosen version again for the preview, and loading or joining reads it once
 * more. The window itself changes no journal: it closes and emits loadRequested or joinRequested.
 */
#include "EarlierVersionsWindow.h"

#include "controls/RussianWords.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "memo/ShownLine.h"
#include "journal/Journal.h"
#include "journal/Measurements.h"

namespace {

// Limits only the last line quoted under a list entry; the preview gets the whole text.
constexpr qsizetype kLongestLineShown = 60;

// A reason not handled here gives an empty string, which leaves nothing between the comma and the
// semicolon in describe. With no default case, compilers that check enum switches can point out a
// reason added later.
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
    case journal::VersionReason::Join:
        return QStringLiteral("до объединения с изменениями другой программы");
    case journal::VersionReason::ConflictCopy:
        return QStringLiteral("копия конфликта синхронизации, объединена с журналом");
    }
    return {};
}

// The text as the user reads it: invalid bytes as U+FFFD, control characters too.
QString readable(std::string_view bytes) {
    // The size is passed along, so a zero byte inside the text does not end it early.
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Each non-empty line replaces the one before, so blank lines at the end are passed over: "a",
// "b", "" gives "b". A text with no such line gives shownLine an empty view.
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

// `versions` is kept by reference and read again on each selection, so it must outlive the window.
// `settings` and `today` are used only while the list is being built.
TEarlierVersionsWindow::TEarlierVersionsWindow(const journal::EarlierVersions& versions,
                                               const journal::RegionalSettings& settings,
                                               const journal::LocalDate& today, QWidget* parent)
    : QDialog(parent), versions_(versions) {
    const journal::DateTimeReader dates(settings, today);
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
    // The only widget given a stretch factor, so spare height goes to the text.
    layout->addWidget(Preview, 1);

    auto* buttons = new QDialogButtonBox(this);
    LoadButton = buttons->addButton(QStringLiteral("Загрузить эту версию"), QDialogButtonBox::AcceptRole);
    JoinButton = buttons->addButton(QStringLiteral("Объединить с журналом"), QDialogButtonBox::ActionRole);
    JoinButton->setToolTip(QStringLiteral("Эта версия, а за ней журнал в окне"));
    CloseButton = buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    // The load button has the accept role and so arrives through accepted; the action role of the
    // join button triggers neither accepted nor rejected, hence its own connection to clicked.
    connect(buttons, &QDialogButtonBox::accepted, this, &TEarlierVersionsWindow::loadChosen);
    connect(JoinButton, &QPushButton::clicked, this, &TEarlierVersionsWindow::joinChosen);
    // The keyboard goes through the window as it reads, whatever order the platform puts the
    // buttons in.
    setTabOrder(List, Preview);
    setTabOrder(Preview, LoadButton);
    setTabOrder(LoadButton, JoinButton);
    setTabOrder(JoinButton, CloseButton);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected before the first row is selected below, so that selection also fills the preview.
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
        List->addItem(describe(version, bytes, dates, settings));
        // Added only together with its list item, after a successful read: an unreadable version
        // is missing from both, and the rows still match. The move comes last because describe
        // needs the version whole.
        listed_.push_back(std::move(version));
    }
    Empty->setVisible(List->count() == 0);
    List->setVisible(List->count() > 0);
    LoadButton->setEnabled(List->count() > 0);
    JoinButton->setEnabled(List->count() > 0);
    resize(560, 420);
    if (List->count() > 0) {
        List->setCurrentRow(0);
        List->setFocus();
    } else {
        CloseButton->setFocus();
    }
}

QString TEarlierVersionsWindow::describe(const journal::EarlierVersion& version, const std::string& bytes,
                                         const journal::DateTimeReader& dates, const journal::RegionalSettings& settings) {
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(version.keptAt.time_since_epoch()).count());
    // To the second: versions kept within one minute must not look alike.
    const QLocale locale;
    // A short format such as "HH:mm" becomes "HH:mm:ss"; one that already has seconds is left
    // alone.
    QString time = locale.timeFormat(QLocale::ShortFormat);
    if (!time.contains(u's')) {
        time.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
    }
    // Counted and dated as the totals count and date them.
    const journal::JournalMeasurements read = journal::readMeasurements(bytes, dates);
    std::size_t finished = 0;
    std::optional<std::int32_t> first;
    std::optional<std::int32_t> latest;
    for (const journal::Measurement& m : read.measurements) {
        // Adds 1 or 0. An unfinished measurement is not counted, yet its start can still widen the
        // span of days below.
        finished += m.finished();
        if (m.startAt.read()) {
            // value_or makes the first day read its own bound. Starts on days 10, 7 and 12 take
            // first through 10, 7, 7 and latest through 10, 10, 12.
            first = std::min(first.value_or(m.startAt.day), m.startAt.day);
            latest = std::max(latest.value_or(m.startAt.day), m.startAt.day);
        }
    }
    QString text = QStringLiteral("%1, %2; %3; %4")
                       .arg(locale.toString(when.date(), QLocale::ShortFormat) + u' ' + locale.toString(when.time(), time),
                            reasonText(version.reason), sizeInRussian(static_cast<long long>(version.size)),
                            countedInRussian(static_cast<long long>(finished), QStringLiteral("измерение"),
                                             QStringLiteral("измерения"), QStringLiteral("измерений")));
    const auto day = [&settings](std::int32_t d) {
        return QString::fromStdString(journal::dateText(journal::dateOfDayNumber(d), settings));
    };
    // Without a single readable start there is no span, and the dates are left out; one day is
    // written once, not as a range.
    if (first) {
        text += *first == *latest ? QStringLiteral(", %1").arg(day(*first))
                                  : QStringLiteral(", %1 – %2").arg(day(*first), day(*latest));
    }
    const QString last = lastLine(bytes);
    if (!last.isEmpty()) {
        text += QStringLiteral("\n    ") + last;
    }
    return text;
}

void TEarlierVersionsWindow::showChosen() {
    const int row = List->currentRow();
    // The row is -1 when nothing is selected, and must be ruled out before the cast to an unsigned
    // index.
    if (row < 0 || row >= static_cast<int>(listed_.size())) {
        Preview->clear();
        return;
    }
    try {
        Preview->setPlainText(readable(versions_.read(listed_[static_cast<std::size_t>(row)])));
    } catch (const journal::JournalFileError& e) {
        // A version that could be read for the list may fail now; the message then takes the place
        // of the text.
        Preview->setPlainText(QString::fromUtf8(e.what()));
    }
}

std::optional<std::string> TEarlierVersionsWindow::chosenBytes() const {
    const int row = List->currentRow();
    if (row < 0 || row >= static_cast<int>(listed_.size())) {
        return std::nullopt;
    }
    return versions_.read(listed_[static_cast<std::size_t>(row)]);
}

void TEarlierVersionsWindow::loadChosen() {
    // Tests whether a version is chosen, not whether it has text: an empty version is still handed
    // over.
    if (const std::optional<std::string> bytes = chosenBytes()) {
        // The dialog is closed before the signal goes out, so a receiver acts with it already
        // dismissed. The bytes are a local copy and stay valid during the emit.
        accept();
        emit loadRequested(*bytes);
    }
}

// Same order as loadChosen; only the signal differs, and putting the two texts together is left to
// its receiver.
void TEarlierVersionsWindow::joinChosen() {
    if (const std::optional<std::string> bytes = chosenBytes()) {
        accept();
        emit joinRequested(*bytes);
    }
}
