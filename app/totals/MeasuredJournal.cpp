#include "MeasuredJournal.h"

#include <utility>

// The members are made in the order declared: the bytes first, then what points into them.
MeasuredJournal::MeasuredJournal(std::string journalBytes)
    : bytes(std::move(journalBytes)), read(journal::readMeasurements(bytes)), totals(journal::totalsOf(read.measurements)) {}

std::shared_ptr<const MeasuredJournal> readMeasuredJournal(std::string journalBytes) {
    return std::make_shared<const MeasuredJournal>(std::move(journalBytes));
}

SharedRows<journal::Measurement> measurementRows(const std::shared_ptr<const MeasuredJournal>& journal) {
    return {journal, &journal->read.measurements};
}

SharedRows<journal::ProcedureTotals> totalsRows(const std::shared_ptr<const MeasuredJournal>& journal) {
    return {journal, &journal->totals};
}
