/*
 * Turns a report into the bytes of a PDF, laying headings and tables down A4 pages from a cursor
 * that moves with each block. The layout runs twice over the same report: a pass without a painter
 * counts the pages, then a second one paints them. Both passes must measure with the same fonts,
 * resolution and body size, or the total in the foot would not match the pages. The foot lies
 * below the body and is painted from outside the layout, through a callback run as a page is left,
 * and by a last call for the final page.
 */
#include "TotalsReport.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>

#include "journal/MeasurementsExport.h"
#include "journal/TableColumns.h"

namespace {

namespace columns = journal::columns;

// Both the writer's resolution and dots() take this value, so a millimetre means the same in the
// layout and on paper.
constexpr int kDotsPerInch = 300;
constexpr double kMarginMm = 15;
constexpr double kFootMm = 8; // the foot's line, below the page's text
constexpr double kPaddingMm = 0.8;
constexpr double kBodyPoints = 9;
constexpr double kTablePoints = 8;
constexpr double kHeadingPoints = 15;
constexpr double kSectionPoints = 11;
constexpr double kFootPoints = 7.5;
// A day's bar, at most this share of its column: room to tell the longest day from the rest.
constexpr double kBarShare = 0.6;
const QColor kBarColour(0x3f, 0x6f, 0xa8);
const QColor kRuleColour(0xb0, 0xb0, 0xb0);
const QColor kHeaderBackground(0xe8, 0xe8, 0xe8);

// Every length in the layout is in these dots: 15 mm gives 15 / 25.4 * 300, about 177. The
// fraction is kept, since the cursor and the widths are doubles.
double dots(double millimetres) { return millimetres / 25.4 * kDotsPerInch; }

// The length is passed along, so the bytes need no terminating zero.
QString text(std::string_view bytes) { return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())); }

QString duration(std::int64_t seconds) { return QString::fromStdString(journal::hoursMinutesSeconds(seconds)); }

// The size is in points, so whatever measures with this font has to be given the PDF writer as its
// device. Measured for the screen, the widths and heights would be those of another resolution.
QFont fontOf(double points, bool bold = false) {
    QFont font = QGuiApplication::font();
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// A column of a table: as wide as its widest cell, or sharing what those leave with the other
// columns that fill, their text wrapped to it.
struct Column {
    QString header;
    bool fills = false;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// Each row needs a cell for each column, in the same order, a bar's included: columnWidths() looks
// up row[column] for all of them.
struct Table {
    std::vector<Column> columns;
    std::vector<QStringList> rows;
    // The cells of this column are no text but bars, each its row's share of the longest.
    int barColumn = -1;
    // One for each row and in the rows' order, from 0 to 1. Read only when barColumn is set, and
    // then for every row.
    std::vector<double> barShares;
};

// The report's pages, laid out from the top of each: headings, then tables whose rows never
// break across pages and whose header row comes again on each page they run over. Laid out
// twice, once without painting to count the pages, so that each foot can say "из M". Text is
// drawn as text: a name or note is never read as markup.
class Pages {
public:
    // The writer is needed even when nothing is painted, as the device that fonts and line breaks
    // are measured for.
    Pages(QPdfWriter& pdf, QPainter* painter, QSizeF body)
        : pdf_(pdf), painter_(painter), body_(body), padding_(dots(kPaddingMm)) {}

    // page_ counts from 0, so a report that fits one page gives 1.
    int count() const { return page_ + 1; }
    // Called as a page is done and the next begins.
    void onNewPage(std::function<void()> pageDone) { pageDone_ = std::move(pageDone); }

    // Places one wrapped block across the whole body width and moves the cursor 1 mm past it.
    void paragraph(const QString& line, const QFont& font, double spaceBeforeMm = 0) {
        const double before = y_ > 0 ? dots(spaceBeforeMm) : 0;
        const std::unique_ptr<QTextLayout> lines = wrapped(line, font, body_.width());
        const double height = lines->boundingRect().height();
        // A heading stays with the first rows of what it heads.
        const double keep = height + dots(spaceBeforeMm > 0 ? 12 : 0);
        // At the top of a page there is no break, as a new page would offer no more room and an
        // empty one would be left behind. A section heading with 5 mm before it asks for those 59
        // dots, its own height and another 12 mm, about 142 dots. After a break the space before
        // it is dropped.
        if (y_ > 0 && y_ + before + keep > body_.height()) {
            newPage();
        } else {
            y_ += before;
        }
        // Only the drawing depends on the painter. The cursor moves in both passes, which keeps
        // their page breaks alike.
        if (painter_) {
            painter_->setPen(Qt::black);
            lines->draw(painter_, QPointF(0, y_));
        }
        y_ += height + dots(1);
    }

    // The widths are worked out once from all rows, so the columns line up on every page the table
    // runs over. Heights are worked out row by row.
    void table(const Table& table) {
        const QFont cellFont = fontOf(kTablePoints);
        const QFont headerFont = fontOf(kTablePoints, true);
        const QFontMetricsF cells(cellFont, &pdf_);
        const QFontMetricsF headers(headerFont, &pdf_);
        const std::vector<double> widths = columnWidths(table, cells, headers);
        // A row is one line high unless a filling column has to wrap. The test and the inner width
        // must stay those of paintRow(), or the wrapped text would not match the height kept for
        // it.
        const auto rowHeight = [&](const QStringList& row, const QFontMetricsF& metrics, const QFont& font) {
            double height = metrics.height();
            for (int column = 0; column < row.size(); ++column) {
                const double inside = widths[column] - 2 * padding_;
                if (table.columns[column].fills && !fitsOneLine(row[column], metrics, inside)) {
                    height = std::max(height, wrapped(row[column], font, inside)->boundingRect().height());
                }
            }
            return height + 2 * padding_;
        };
        QStringList headerRow;
        for (const Column& column : table.columns) {
            headerRow << column.header;
        }
        const double headerHeight = rowHeight(headerRow, headers, headerFont);
        const auto header = [&] {
            paintRow(table, headerRow, widths, headerHeight, headerFont, true, -1);
            y_ += headerHeight;
        };
        y_ += dots(1.5);
        header();
        for (std::size_t index = 0; index < table.rows.size(); ++index) {
            const QStringList& row = table.rows[index];
            const double height = rowHeight(row, cells, cellFont);
            // Checked before the row is painted, since painted output cannot be moved. newPage()
            // puts the cursor at 0 and header() moves it below the header row, where this row then
            // lands.
            if (y_ + height > body_.height()) {
                newPage();
                header();
            }
            // A share of -1, like one of 0, paints no bar.
            paintRow(table, row, widths, height, cellFont, false, table.barColumn >= 0 ? table.barShares[index] : -1);
            y_ += height;
        }
    }

    void newPage() {
        // The callback comes first, while the painter still draws on the page being left. After
        // pdf_.newPage() the foot would land on the next one.
        if (pageDone_) {
            pageDone_();
        }
        ++page_;
        y_ = 0;
        // The counting pass must not turn the writer's page, or the document would begin with
        // blank ones.
        if (painter_) {
            pdf_.newPage();
        }
    }

private:
    // A line break counts as not fitting, however short the text, so that the value goes through
    // wrapped().
    static bool fitsOneLine(const QString& value, const QFontMetricsF& metrics, double width) {
        return !value.contains(u'\n') && metrics.horizontalAdvance(value) <= width;
    }

    // `value` in lines of `width`, broken between words, or inside a word too long for one.
    std::unique_ptr<QTextLayout> wrapped(const QString& value, const QFont& font, double width) const {
        QString lines = value;
        // QTextLayout lays out a single paragraph and does not break at a newline character, but
        // it does at a line separator.
        lines.replace(u'\n', QChar::LineSeparator);
        auto layout = std::make_unique<QTextLayout>(lines, font, &pdf_);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->beginLayout();
        double y = 0;
        // createLine() gives an invalid line once the text is used up. The width is set before the
        // height is read, because it decides what the line holds, and the height then places the
        // next line.
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout->endLayout();
        return layout;
    }

    // The columns that do not fill as wide as their widest cell. Those that fill share what is
    // left: each as wide as its widest cell where that fits its share, the others splitting the
    // rest, and what no cell needs to the last of them.
    std::vector<double> columnWidths(const Table& table, const QFontMetricsF& cells, const QFontMetricsF& headers) const {
        std::vector<double> widths(table.columns.size());
        std::vector<std::size_t> filling;
        double left = body_.width();
        for (std::size_t column = 0; column < table.columns.size(); ++column) {
            double widest = headers.horizontalAdvance(table.columns[column].header);
            for (const QStringList& row : table.rows) {
                // A cell with line breaks needs only the width of its longest line.
                for (const QString& line : row[static_cast<int>(column)].split(u'\n')) {
                    widest = std::max(widest, cells.horizontalAdvance(line));
                }
            }
            // A gap to the next column besides the padding: numbers side by side stay apart.
            widths[column] = std::ceil(widest) + 2 * padding_ + dots(2);
            if (table.columns[column].fills) {
                filling.push_back(column);
            } else {
                left -= widths[column];
            }
        }
        // Where the other columns alone are wider than the page, the filling ones get nothing
        // rather than a negative width.
        left = std::max(left, 0.0);
        std::vector<std::size_t> wanting = filling;
        // Each round settles one column that needs no more than an equal share, then starts again,
        // as the erase ends the iterator and the share may have grown. With 1000 dots left and
        // columns wanting 200 and 1200, the share is 500 and the first keeps its 200. The second
        // then faces a share of 800, does not fit, and gets those 800 below.
        for (bool settled = true; settled && !wanting.empty();) {
            settled = false;
            const double share = left / static_cast<double>(wanting.size());
            for (auto column = wanting.begin(); column != wanting.end(); ++column) {
                if (widths[*column] <= share) {
                    left -= widths[*column];
                    wanting.erase(column);
                    settled = true;
                    break;
                }
            }
        }
        for (std::size_t column : wanting) {
            widths[column] = left / static_cast<double>(wanting.size());
        }
        // Nothing had to wrap, so the rest widens the last filling column and the table spans the
        // page. With 1000 left and columns of 200 and 300, the last grows to 800.
        if (wanting.empty() && !filling.empty()) {
            widths[filling.back()] += left;
        }
        return widths;
    }

    // Paints at the cursor without moving it; table() adds the height afterwards, in both passes.
    void paintRow(const Table& table, const QStringList& row, const std::vector<double>& widths, double height,
                  const QFont& font, bool isHeader, double barShare) {
        if (!painter_) {
            return;
        }
        const QRectF whole(0, y_, body_.width(), height);
        if (isHeader) {
            painter_->fillRect(whole, kHeaderBackground);
        }
        painter_->setFont(font);
        painter_->setPen(Qt::black);
        const QFontMetricsF metrics(font, &pdf_);
        double x = 0;
        for (int column = 0; column < row.size(); ++column) {
            const QRectF inside = QRectF(x, y_, widths[column], height).adjusted(padding_, padding_, -padding_, -padding_);
            if (column == table.barColumn && !isHeader) {
                if (barShare > 0) {
                    // The longest day's bar takes 0.6 of the cell's inner width, a day half as
                    // long 0.3.
                    painter_->fillRect(QRectF(inside.x(), inside.y(), inside.width() * kBarShare * barShare, inside.height()),
                                       kBarColour);
                }
            } else if (table.columns[column].fills && !fitsOneLine(row[column], metrics, inside.width())) {
                wrapped(row[column], font, inside.width())->draw(painter_, inside.topLeft());
            } else {
                painter_->drawText(inside, static_cast<int>(table.columns[column].alignment | Qt::AlignTop), row[column]);
            }
            x += widths[column];
        }
        // The rule's pen stays set on the painter, which is why each row and paragraph sets black
        // again before its text.
        painter_->setPen(QPen(kRuleColour, dots(0.2)));
        painter_->drawLine(whole.bottomLeft(), whole.bottomRight());
    }

    QPdfWriter& pdf_;
    QPainter* painter_; // none while the pages are only counted
    const QSizeF body_;
    const double padding_;
    std::function<void()> pageDone_;
    int page_ = 0;
    // Distance in dots from the body's top to the next block. 0 means nothing stands on the page
    // yet, and paragraph() relies on that.
    double y_ = 0;
};

// Called once for each pass, so it must make the same calls for the same report. Anything that
// changed between the two, such as the time of day, could shift the page breaks.
void lay(Pages& pages, const TotalsReport& report) {
    pages.paragraph(QStringLiteral("Итоги измерений"), fontOf(kHeadingPoints, true));
    pages.paragraph(report.period, fontOf(kSectionPoints));
    for (const QString& line : report.narrowed) {
        pages.paragraph(line, fontOf(kBodyPoints));
    }
    const QFont section = fontOf(kSectionPoints, true);
    const Qt::Alignment right = Qt::AlignRight;

    pages.paragraph(QStringLiteral("Процедуры"), section, 5);
    if (report.totals.empty()) {
        pages.paragraph(QStringLiteral("Законченных измерений нет."), fontOf(kBodyPoints));
    } else {
        Table totals{{{text(columns::kProcedure), true},
                      {text(columns::kCount), false, right},
                      {text(columns::kTotal), false, right},
                      {text(columns::kMean), false, right},
                      {text(columns::kShortest), false, right},
                      {text(columns::kLongest), false, right}}};
        for (const journal::ProcedureTotals& t : report.totals) {
            totals.rows.push_back({text(t.name), QString::number(t.count), duration(t.total), duration(t.mean),
                                   duration(t.shortest), duration(t.longest)});
        }
        pages.table(totals);
    }

    // With no days the whole section is left out, heading included, while the other two sections
    // say in a line that they are empty.
    if (!report.days.empty()) {
        pages.paragraph(QStringLiteral("По дням"), section, 5);
        // The bar column is the fourth, index 3. It has no header and is the only one that fills,
        // so it takes all the width the first three leave.
        Table days{{{text(columns::kDay)}, {text(columns::kCount), false, right}, {text(columns::kTotal), false, right},
                    {QString(), true}},
                   {},
                   3};
        std::int64_t longest = 0;
        for (const journal::DayTotals& day : report.days) {
            longest = std::max(longest, day.total);
        }
        for (const journal::DayTotals& day : report.days) {
            days.rows.push_back({QString::fromStdString(journal::dateText(journal::dateOfDayNumber(day.day), report.settings)),
                                 QString::number(day.count), duration(day.total), QString()});
            // Totals of 3600 and 7200 seconds give shares of 0.5 and 1. If every total is 0, the
            // shares are 0 and nothing is divided by zero.
            days.barShares.push_back(longest > 0 ? static_cast<double>(day.total) / static_cast<double>(longest) : 0);
        }
        pages.table(days);
    }

    pages.paragraph(QStringLiteral("Измерения"), section, 5);
    if (report.measurements.empty()) {
        pages.paragraph(QStringLiteral("Измерений нет."), fontOf(kBodyPoints));
        return;
    }
    Table measurements{{{text(columns::kProcedure), true},
                        {text(columns::kStart)},
                        {text(columns::kEnd)},
                        {text(columns::kDuration), false, right},
                        {text(columns::kNote), true}}};
    for (const journal::Measurement& m : report.measurements) {
        // With runningLine empty the comparison is false for every line, so unfinished
        // measurements are all written as not finished.
        const bool running = !m.finished() && report.runningLine == m.line;
        // The end and the seconds are read only for a finished measurement. A running one shows
        // the seconds handed over with the report, or an empty cell if they are negative.
        measurements.rows.push_back(
            {text(m.name), text(m.start),
             m.finished() ? text(m.end) : running ? QStringLiteral("идёт") : QStringLiteral("не закончено"),
             m.finished()                            ? duration(*m.seconds)
             : running && report.runningSeconds >= 0 ? duration(report.runningSeconds)
                                                     : QString(),
             text(m.note)});
    }
    pages.table(measurements);
}

} // namespace

std::string totalsReportPdf(const TotalsReport& report) {
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    {
        // The writer lives in a block of its own, so that it is gone, and has written all it had,
        // before the buffer is read.
        QPdfWriter pdf(&bytes);
        pdf.setResolution(kDotsPerInch);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter));
        pdf.setTitle(QStringLiteral("Итоги измерений. ") + report.period);
        pdf.setCreator(report.program);

        QPainter painter;
        if (!painter.begin(&pdf)) {
            throw std::runtime_error("Отчёт не составлен: PDF не удалось начать.");
        }
        const QRect page = painter.viewport();
        // The viewport is the page within its margins, 180 by 267 mm, and the foot takes 8 mm of
        // the height. That leaves a body of about 2126 by 3059 dots.
        const QSizeF body(page.width(), page.height() - dots(kFootMm));
        Pages counted(pdf, nullptr, body);
        lay(counted, report);
        const int pages = counted.count();

        // Only the date in the foot uses this copy. The days in the table keep the report's own
        // pattern.
        journal::RegionalSettings fullYears = report.settings;
        fullYears.shortDatePattern = journal::withFullYears(report.settings.shortDatePattern);
        const QString made =
            QStringLiteral("%1 · составлен %2 %3")
                .arg(report.program, QString::fromStdString(journal::dateText(report.made.date, fullYears)),
                     QString::fromStdString(journal::timeText(journal::clockTimeValue(report.made.time), report.settings)));
        const QFont foot = fontOf(kFootPoints);
        const auto paintFoot = [&](int index) {
            const QRectF footLine(0, body.height(), body.width(), dots(kFootMm));
            painter.setFont(foot);
            painter.setPen(Qt::black);
            painter.drawText(footLine, Qt::AlignLeft | Qt::AlignBottom, made);
            painter.drawText(footLine, Qt::AlignRight | Qt::AlignBottom,
                             QStringLiteral("Страница %1 из %2").arg(index + 1).arg(pages));
        };
        // Each foot once its page is done: the page a new one follows.
        Pages painted(pdf, &painter, body);
        int footed = 0;
        // Runs as each page but the last is left. Over three pages it paints feet 0 and 1, and the
        // call after lay() paints foot 2 as page 3 of 3.
        painted.onNewPage([&] { paintFoot(footed++); });
        lay(painted, report);
        paintFoot(footed);
        painter.end();
    }
    return bytes.data().toStdString();
}
