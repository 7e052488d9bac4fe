/*
 * Reads a journal's bytes into measurements with their notes, then cuts lists from them by a range
 * of days, by a text or by chosen days. A cut is built by part(), which adds up its totals and
 * days and holds on to the journal, because the texts of copied measurements still point into it.
 * The row functions hand out one list of a part while owning the whole part, so rows keep the part
 * alive and the part keeps the journal.
 */
#include "MeasuredJournal.h"

#include <utility>

// The members are made in the order declared: the bytes first, then what points into them.
MeasuredJournal::MeasuredJournal(std::string journalBytes, const journal::DateTimeReader& dates)
    : bytes(std::move(journalBytes)), read(journal::readMeasurements(bytes, dates)),
      notes(journal::notesOf(bytes, read.measurements)) {
    // Each measurement given the note that stays beside it.
    for (std::size_t i = 0; i < read.measurements.size(); ++i) {
        // The note points at the string held in `notes`, so that vector must stay as it is from
        // here on.
        read.measurements[i].note = notes[i];
    }
}

std::shared_ptr<const MeasuredJournal> readMeasuredJournal(std::string journalBytes,
                                                           const journal::DateTimeReader& dates) {
    return std::make_shared<const MeasuredJournal>(std::move(journalBytes), dates);
}

namespace {

std::shared_ptr<JournalPart> part(std::shared_ptr<const MeasuredJournal> journal,
                                  std::vector<journal::Measurement> measurements) {
    auto made = std::make_shared<JournalPart>();
    // Both sums are taken before `measurements` is moved from below.
    made->totals = journal::totalsOf(measurements);
    made->days = journal::totalsByDay(measurements);
    made->measurements = std::move(measurements);
    made->journal = std::move(journal);
    return made;
}

} // namespace

std::shared_ptr<const JournalPart> partOf(std::shared_ptr<const MeasuredJournal> journal,
                                          std::optional<journal::DayRange> days) {
    // Found in a statement of its own: arguments of one call have no fixed order, so moving
    // `journal` beside this could leave a null pointer to read through.
    std::vector<journal::Measurement> measurements = journal::measurementsIn(journal->read.measurements, days);
    return part(std::move(journal), std::move(measurements));
}

std::shared_ptr<const JournalPart> holding(const std::shared_ptr<const JournalPart>& whole, const QString& text) {
    if (text.isEmpty()) {
        // The same part is shared again, with nothing copied or added up.
        return whole;
    }
    const auto holds = [&text](std::string_view bytes) {
        // Decoded first, since a comparison of UTF-8 bytes could not set case aside beyond ASCII.
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).contains(text, Qt::CaseInsensitive);
    };
    std::vector<journal::Measurement> found;
    for (const journal::Measurement& m : whole->measurements) {
        if (holds(m.name) || holds(m.note)) {
            found.push_back(m);
        }
    }
    return part(whole->journal, std::move(found));
}

std::shared_ptr<const JournalPart> narrowedTo(const std::shared_ptr<const JournalPart>& whole,
                                              std::span<const std::int32_t> days) {
    if (days.empty()) {
        return whole;
    }
    // The totals are those of the narrowed measurements; the days added up here are replaced just
    // below.
    const std::shared_ptr<JournalPart> narrowed = part(whole->journal, journal::measurementsOn(whole->measurements, days));
    // The days stay those of the whole part: they are what the narrowing is chosen from.
    narrowed->days = whole->days;
    return narrowed;
}

SharedRows<journal::Measurement> measurementRows(const std::shared_ptr<const JournalPart>& part) {
    // This shared_ptr owns the part but points at its member, so `part` must not be null.
    return {part, &part->measurements};
}

SharedRows<journal::ProcedureTotals> totalsRows(const std::shared_ptr<const JournalPart>& part) {
    return {part, &part->totals};
}

SharedRows<journal::DayTotals> dayRows(const std::shared_ptr<const JournalPart>& part) {
    return {part, &part->days};
}
