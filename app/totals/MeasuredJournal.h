#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QString>

#include "journal/DateTimeReading.h"
#include "journal/Measurements.h"
#include "journal/Periods.h"

// Rows for a table, shared with the bytes their texts point into: the pointer may share the
// ownership of a larger whole (see the aliasing functions below), so that whoever shows the
// rows keeps those bytes alive for as long as it shows them, and no longer.
template <class Row> using SharedRows = std::shared_ptr<const std::vector<Row>>;

// The journal as read at one moment, its starts and ends read back as dates, each measurement
// with its note. It never changes once read; reading again makes a new one. It is neither
// copied nor moved: the texts of its measurements point into its own bytes and notes.
struct MeasuredJournal {
    MeasuredJournal(std::string journalBytes, const journal::DateTimeReader& dates);
    MeasuredJournal(const MeasuredJournal&) = delete;
    MeasuredJournal& operator=(const MeasuredJournal&) = delete;

    const std::string bytes;
    // Made whole in the constructor, never changed after: it is only ever shared as const.
    journal::JournalMeasurements read;
    std::vector<std::string> notes; // of read's measurements, in their order
};

std::shared_ptr<const MeasuredJournal> readMeasuredJournal(std::string journalBytes,
                                                           const journal::DateTimeReader& dates);

// The measurements of some days of a journal read, and what they add up to; it keeps the
// journal alive.
struct JournalPart {
    std::shared_ptr<const MeasuredJournal> journal;
    std::vector<journal::Measurement> measurements;
    std::vector<journal::ProcedureTotals> totals;
    std::vector<journal::DayTotals> days;
};

// The measurements of `days`, all of them for nothing.
std::shared_ptr<const JournalPart> partOf(std::shared_ptr<const MeasuredJournal> journal,
                                          std::optional<journal::DayRange> days);
// The measurements of `part` whose name or note holds `text`, case aside in any alphabet, with
// their totals and days; all of them for an empty text.
std::shared_ptr<const JournalPart> holding(const std::shared_ptr<const JournalPart>& part, const QString& text);
// The measurements of `part` begun on `days` (ascending), all of them for none.
std::shared_ptr<const JournalPart> narrowedTo(const std::shared_ptr<const JournalPart>& part,
                                              std::span<const std::int32_t> days);

// A part's rows, each keeping the part alive.
SharedRows<journal::Measurement> measurementRows(const std::shared_ptr<const JournalPart>& part);
SharedRows<journal::ProcedureTotals> totalsRows(const std::shared_ptr<const JournalPart>& part);
SharedRows<journal::DayTotals> dayRows(const std::shared_ptr<const JournalPart>& part);
