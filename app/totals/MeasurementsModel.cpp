#include "MeasurementsModel.h"

#include <utility>

MeasurementsModel::MeasurementsModel(QObject* parent)
    : SortableRows({QStringLiteral("Процедура"), QStringLiteral("Начало"), QStringLiteral("Конец"),
                    QStringLiteral("Длительность")},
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
    case 2: return m.finished() ? text(m.end) : QStringLiteral("не закончено");
    default: return m.finished() ? duration(*m.seconds) : QString();
    }
}

// Starts and ends are texts in whatever regional settings they were written with: the
// journal's order is their time order. Unfinished measurements come after all durations.
bool MeasurementsModel::less(std::size_t a, std::size_t b, int column) const {
    const journal::Measurement& x = at(a);
    const journal::Measurement& y = at(b);
    switch (column) {
    case 0: return x.name < y.name;
    case 1: return x.line < y.line;
    case 2: return x.finished() != y.finished() ? x.finished() : x.lastLine < y.lastLine;
    default: return x.finished() != y.finished() ? x.finished() : x.finished() && *x.seconds < *y.seconds;
    }
}
