/*
 * Makes the note by reading no more than the last 64 KiB of the journal, looking there for the
 * last measurement's day, and joining that day to the size of the whole file.
 */
#include "FolderJournalNote.h"

#include "controls/RussianWords.h"

#include <QFile>
#include <QLocale>

#include <algorithm>
#include <string>

#include "journal/DateTimeReading.h"
#include "journal/JournalFile.h"
#include "journal/Measurements.h"

namespace {

// Some hundreds of measurements: the last one is among them unless the journal ends in a long
// stretch of notes.
constexpr qint64 kTailRead = 64 * 1024;

} // namespace

QString folderJournalNote(const journal::RegionalSettings& settings, const journal::LocalDate& today) {
    QFile file(QString::fromUtf8(journal::kJournalFileName));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const qint64 size = file.size();
    if (size <= 0) {
        return {};
    }
    // A file of 100000 bytes is read from 34464, one of 10000 from 0.
    const qint64 from = std::max<qint64>(0, size - kTailRead);
    if (!file.seek(from)) {
        return {};
    }
    const QByteArray tail = file.read(size - from);
    const journal::DateTimeReader dates(settings, today);
    // `from > 0` says that the beginning was left out, so the tail may start inside a line. The
    // view does not own its bytes: `tail` has to outlive the call.
    const std::optional<std::int32_t> day =
        journal::lastMeasurementDay(std::string_view(tail.constData(), static_cast<std::size_t>(tail.size())), from > 0, dates);
    const QString held = day ? QStringLiteral("последнее измерение %1")
                                   .arg(QString::fromStdString(journal::dateText(journal::dateOfDayNumber(*day), settings)))
                             : QStringLiteral("измерений в конце журнала не найдено");
    return QStringLiteral("В этой папке есть журнал «research.txt»: %1, %2.\n"
                          "Чтобы продолжить его, нажмите «Загрузить» (Ctrl+O).")
        .arg(sizeInRussian(size), held);
}
