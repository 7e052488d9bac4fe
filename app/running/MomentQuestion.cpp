/*
 * Asks the user for a moment in one modal dialog, which stays open until the text reads as a stamp
 * and `refusal` has nothing against it. stampOf fills the field and momentOf reads it back with
 * the same settings, so an offered moment left untouched is checked like a typed one. The result
 * leaves through a local that only an accepted OK sets, so every other way out gives none.
 */
#include "MomentQuestion.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "journal/DateTimeReading.h"
#include "journal/Recorder.h"

QString stampOf(const journal::ClockReading& moment, const journal::RegionalSettings& settings) {
    return QString::fromStdString(journal::stampText(moment, settings));
}

std::optional<journal::ClockReading> momentOf(const QString& text, const journal::Clock& clock,
                                              const journal::RegionalSettings& settings) {
    const journal::DateTimeReader reader(settings, clock.now().date);
    const std::optional<journal::WallTime> wall = reader.read(text.trimmed().toStdString());
    if (!wall) {
        return std::nullopt;
    }
    // `second` counts from the start of the day: 49530 splits into 13 hours, 45 minutes and 30
    // seconds.
    const journal::TimeOfDay time{static_cast<unsigned>(wall->second / 3600),
                                  static_cast<unsigned>(wall->second / 60 % 60),
                                  static_cast<unsigned>(wall->second % 60), 0};
    // When the clock has no such wall time, its none goes on to askMoment, which words it like
    // text that does not read.
    return clock.at(journal::dateOfDayNumber(wall->day), time);
}

std::optional<journal::ClockReading> askMoment(QWidget* parent, const QString& title, const QString& prompt,
                                               const journal::Clock& clock, const journal::RegionalSettings& settings,
                                               const journal::ClockReading& offered, const MomentRefusal& refusal) {
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(prompt, &dialog);
    auto* field = new QLineEdit(stampOf(offered, settings), &dialog);
    field->setAccessibleName(prompt);
    label->setBuddy(field);
    auto* problem = new QLabel(&dialog);
    problem->setWordWrap(true);
    // The message quotes what was typed, which a label left to detect the format could take for
    // markup.
    problem->setTextFormat(Qt::PlainText);
    problem->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    layout->addWidget(label);
    layout->addWidget(field);
    layout->addWidget(problem);
    layout->addWidget(buttons);
    field->selectAll();
    field->setMinimumWidth(field->fontMetrics().horizontalAdvance(field->text() + QStringLiteral("00000000")));

    std::optional<journal::ClockReading> taken;
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Capturing locals by reference holds because exec() returns before any of them goes.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        const std::optional<journal::ClockReading> moment = momentOf(field->text(), clock, settings);
        // `refusal` is called only with a moment that was read. Both texts go into one arg call,
        // so a "%2" in the typed text is not replaced in turn.
        const QString why = !moment ? QStringLiteral("Не удалось прочитать дату и время «%1». Пример: %2")
                                          .arg(field->text(), stampOf(clock.now(), settings))
                                    : refusal(*moment);
        if (why.isEmpty()) {
            taken = moment;
            dialog.accept();
            return;
        }
        problem->setText(why);
        problem->setAccessibleName(why);
        problem->show();
        field->setFocus();
        field->selectAll();
    });
    dialog.exec();
    return taken;
}
