#include "MeasurementsModel.h"

#include "journal/TableColumns.h"

#include <utility>

namespace columns = journal::columns;

MeasurementsModel::MeasurementsModel(QObject* parent)
    : SortableRows({text(columns::kProcedure), text(columns::kStart), text(columns::kEnd), text(columns::kDuration),
                    text(columns::kNote)},
                   parent),
      measurements_(std::make_shared<const std::vector<journal::Measurement>>()) {}

void MeasurementsModel::show(SharedRows<journal::Measurement> measurements) {
    const std::size_t rows = measurements->size();
    replaceRows(rows, [&] { measurements_ = std::move(measurements); });
}

QVariant MeasurementsModel::cell(std::size_t row, int column) const {
    const journal::Measurement& m = at(row);
    switch (column) {
    case 0: return text(m.name);
    case 1: return text(m.start);
    case 2: return m.finished() ? text(m.end) : isRunning(m) ? QStringLiteral("идёт") : QStringLiteral("не закончено");
    case 3: return m.finished() ? duration(*m.seconds) : isRunning(m) ? runningDuration() : QString();
    // A row is a line: the note's lines one after another, the whole note in its tooltip.
    default: return text(m.note).replace(QLatin1Char('\n'), QStringLiteral(" · "));
    }
}

QVariant MeasurementsModel::cellRole(std::size_t row, int column, int role) const {
    if (column != kNoteColumn) {
        return {};
    }
    switch (role) {
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole: return at(row).note.empty() ? QVariant() : QVariant(text(at(row).note));
    case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

// A clock that reads earlier than the start gives no time run, and says so.
QString MeasurementsModel::runningDuration() const {
    return runningSeconds_ < 0 ? QStringLiteral("часы раньше начала") : duration(runningSeconds_);
}

void MeasurementsModel::showRunning(std::optional<std::size_t> line, std::int64_t seconds) {
    if (line == runningLine_ && seconds == runningSeconds_) {
        return;
    }
    runningLine_ = line;
    runningSeconds_ = seconds;
    // The end and duration columns: the view repaints only the cells it shows.
    if (rowCount() > 0) {
        emit dataChanged(index(0, 2), index(rowCount() - 1, 3), {Qt::DisplayRole});
    }
}

// Starts and ends sort by the moments they were read as, a date edited by hand where it
// belongs; ties keep the journal's order.
bool MeasurementsModel::less(std::size_t a, std::size_t b, int column) const {
    const journal::Measurement& x = at(a);
    const journal::Measurement& y = at(b);
    switch (column) {
    case 0: return x.name < y.name;
    case 1: return x.startAt < y.startAt;
    case 2: return x.endAt < y.endAt;
    case 3: return *x.seconds < *y.seconds;
    default: return x.note < y.note;
    }
}

// Dates that did not read, and unfinished measurements, after the rest in the journal's order.
bool MeasurementsModel::sortsLast(std::size_t row, int column) const {
    const journal::Measurement& m = at(row);
    switch (column) {
    case 1: return !m.startAt.read();
    case 2: return !m.finished() || !m.endAt.read();
    case 3: return !m.finished();
    default: return false;
    }
}
