#pragma once

#include <memory>
#include <string>
#include <vector>

#include "journal/Measurements.h"

// Rows for a table, shared with the bytes their texts point into: the pointer may share the
// ownership of a larger whole (see the aliasing functions below), so that whoever shows the
// rows keeps those bytes alive for as long as it shows them, and no longer.
template <class Row> using SharedRows = std::shared_ptr<const std::vector<Row>>;

// The journal as read at one moment, with what its measurements add up to. It never changes
// once read; reading again makes a new one. It is neither copied nor moved: the texts of its
// measurements and totals point into its own bytes.
struct MeasuredJournal {
    explicit MeasuredJournal(std::string journalBytes);
    MeasuredJournal(const MeasuredJournal&) = delete;
    MeasuredJournal& operator=(const MeasuredJournal&) = delete;

    const std::string bytes;
    const journal::JournalMeasurements read;
    const std::vector<journal::ProcedureTotals> totals;
};

std::shared_ptr<const MeasuredJournal> readMeasuredJournal(std::string journalBytes);

// The journal's measurements and totals, each keeping the whole journal alive.
SharedRows<journal::Measurement> measurementRows(const std::shared_ptr<const MeasuredJournal>& journal);
SharedRows<journal::ProcedureTotals> totalsRows(const std::shared_ptr<const MeasuredJournal>& journal);
