// Any bytes read as a journal: every measurement and every unreadable block must point at the
// lines it came from, the totals must be the sums of the measurements, the measurements written
// back as the recorder writes them must read back the same, and the export texts must give back
// every cell when read by the plain rules of RFC 4180. Dates read with the measurements are
// those a reader of one text at a time gives, and read back the same when written again.

#include "journal/DateTimeReading.h"
#include "journal/Journal.h"
#include "journal/Measurements.h"
#include "journal/MeasurementsExport.h"
#include "journal/Recorder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using journal::kByteOrderMark;

// Aborting is what makes the fuzzer keep the input as a crash. Lines count from 1, so 0 means that
// no line is to be named.
[[noreturn]] void fail(const std::string& what, std::size_t line = 0) {
    std::fprintf(stderr, "measurements_fuzzer: %s", what.c_str());
    if (line != 0) {
        std::fprintf(stderr, " (line %zu)", line);
    }
    std::fprintf(stderr, "\n");
    std::abort();
}

// The condition is worked out before the call, so one that indexes by a line number needs an
// earlier check, or an earlier term of its own, to have shown that the number is in range.
void check(bool condition, const std::string& what, std::size_t line = 0) {
    if (!condition) {
        fail(what, line);
    }
}

// An empty text may point anywhere, the end of an unfinished measurement nowhere at all.
bool inside(std::string_view piece, std::string_view whole) {
    // Addresses are compared, not contents: a copy of the same text held elsewhere fails. A piece
    // may end exactly where the whole ends.
    return piece.empty() || (piece.data() >= whole.data() &&
                             piece.data() + piece.size() <= whole.data() + whole.size());
}

// The journal's lines as the memo numbers them, counted from 1.
std::vector<std::string_view> linesOf(std::string_view bytes) {
    if (bytes.starts_with(kByteOrderMark)) {
        bytes.remove_prefix(kByteOrderMark.size());
    }
    // An empty text fills index 0, so lines[1] is the first line and a line number is valid when
    // it is above 0 and below lines.size().
    std::vector<std::string_view> lines{std::string_view()};
    journal::forEachLine(bytes,
                         [&lines](const journal::Line& line) { lines.push_back(line.text); });
    return lines;
}

bool isEndLine(std::string_view line) {
    return line.starts_with(journal::kEndWords);
}
bool isTotalLine(std::string_view line) {
    return line.starts_with(journal::kTotalWords);
}
// Start words count anywhere in a line, end and total words only at its beginning, and those two
// go first: a line that opens with the total words and holds the start words further on is a total
// line.
bool isStartLine(std::string_view line) {
    return !isEndLine(line) && !isTotalLine(line) &&
           line.find(journal::kStartWords) != std::string_view::npos;
}

// Checks each measurement against its own lines, then each unreadable block, and last counts the
// lines of the whole journal against both, so that a line the reader dropped without a word shows
// too.
void checkMeasurements(std::string_view bytes, const journal::JournalMeasurements& read) {
    const std::vector<std::string_view> lines = linesOf(bytes);
    std::size_t previous = 0;
    for (const journal::Measurement& m : read.measurements) {
        check(m.line > previous && m.line <= m.lastLine && m.lastLine < lines.size(),
              "measurements out of order or past the last line", m.line);
        previous = m.lastLine;
        check(inside(m.name, bytes) && inside(m.start, bytes) && inside(m.end, bytes),
              "a text outside the journal's bytes", m.line);
        // The three parts must give the line back byte for byte, so nothing may have been trimmed
        // from the name or the start.
        check(lines[m.line] ==
                  std::string(m.name) + std::string(journal::kStartWords) + std::string(m.start),
              "the start line is not name, start words and start", m.line);
        // With start words W, the line "aWbWc" has the name "aWb" and the start "c". Start words
        // left in the start would mean a split too early.
        check(m.start.find(journal::kStartWords) == std::string_view::npos,
              "the name was split at start words other than the last", m.line);
        // Without an end and a total a measurement is its start line alone. Past this point
        // seconds is read, so finished() must mean that it holds a value.
        if (!m.finished()) {
            check(m.lastLine == m.line && m.end.empty(), "an unfinished measurement with an end",
                  m.line);
            continue;
        }
        check(*m.seconds >= 0, "a negative duration", m.line);
        check(isTotalLine(lines[m.lastLine]), "a finished measurement does not end on a total line",
              m.line);
        std::size_t ends = 0;
        for (std::size_t l = m.line + 1; l < m.lastLine; ++l) {
            if (isEndLine(lines[l])) {
                ++ends;
                check(lines[l] == std::string(journal::kEndWords) + std::string(m.end),
                      "the end is not the end line's", l);
            }
            check(!isTotalLine(lines[l]) && !isStartLine(lines[l]),
                  "a start or total line inside a measurement", l);
        }
        check(ends == 1, "a finished measurement without exactly one end line", m.line);
    }

    // Blocks are in order among themselves, not against the measurements, so the count starts
    // over. A reason that never occurs reads as 0 from the map in the sums below.
    previous = 0;
    std::map<journal::Unreadable, std::size_t> reasons;
    for (const journal::UnreadableBlock& block : read.unreadable) {
        check(block.line > previous && block.line < lines.size(), "unreadable blocks out of order",
              block.line);
        previous = block.line;
        ++reasons[block.why];
        // The reason decides which line a block points at: its end line when the total or the
        // start is missing, otherwise its total line. A reason added later needs a case here and a
        // place in the sums below.
        switch (block.why) {
        case journal::Unreadable::NoTotal:
        case journal::Unreadable::NoStart:
            check(isEndLine(lines[block.line]), "an unreadable block's end line is not one",
                  block.line);
            break;
        case journal::Unreadable::TotalText:
        case journal::Unreadable::NegativeTotal:
        case journal::Unreadable::NoEnd:
            check(isTotalLine(lines[block.line]), "an unreadable block's total line is not one",
                  block.line);
            break;
        }
    }

    // Each end line ends in exactly one place: a finished measurement, or a block that has one.
    std::size_t endLines = 0;
    std::size_t totalLines = 0;
    std::size_t startLines = 0;
    for (std::size_t l = 1; l < lines.size(); ++l) {
        // A line is counted as one kind at most; the total words win over the end words, as in the
        // outcomes it is compared with.
        endLines += !isTotalLine(lines[l]) && isEndLine(lines[l]);
        totalLines += isTotalLine(lines[l]);
        startLines += isStartLine(lines[l]);
    }
    std::size_t finished = 0;
    for (const journal::Measurement& m : read.measurements) {
        finished += m.finished();
    }
    // These blocks had both their end line and their total line, but the total could not be used,
    // so they count in both sums.
    const std::size_t badTotals =
        reasons[journal::Unreadable::TotalText] + reasons[journal::Unreadable::NegativeTotal];
    // Three end lines, of which one is in a finished measurement, one has a negative total and one
    // has no start, add up as 1 + 1 + 0 + 1.
    check(endLines == finished + badTotals + reasons[journal::Unreadable::NoTotal] +
                          reasons[journal::Unreadable::NoStart],
          "end lines and their outcomes do not add up");
    // A block without a start points at its end line and may or may not have a total line after
    // it, hence a range: with two finished measurements and one such block, two or three total
    // lines are right.
    const std::size_t surelyTotals = finished + badTotals + reasons[journal::Unreadable::NoEnd];
    check(totalLines >= surelyTotals &&
              totalLines <= surelyTotals + reasons[journal::Unreadable::NoStart],
          "total lines and their outcomes do not add up");
    // Each measurement has one start line, and an unreadable block may have used up one more at
    // most.
    check(startLines >= read.measurements.size() &&
              startLines <= read.measurements.size() + read.unreadable.size(),
          "start lines and their outcomes do not add up");
}

struct Sums {
    std::size_t count = 0;
    std::int64_t total = 0;
    std::int64_t shortest = 0;
    std::int64_t longest = 0;
    bool overflow = false;
};

// The totals of a plain map, compared with the totals given; nothing when they overflow.
std::optional<std::vector<journal::ProcedureTotals>>
checkTotals(const journal::JournalMeasurements& read) {
    // Equal names at different places in the journal share one entry, as views compare by content.
    // The map sorts by name, so the order of first appearance is kept apart in order.
    std::map<std::string_view, Sums> sums;
    std::vector<std::string_view> order;
    bool overflow = false;
    for (const journal::Measurement& m : read.measurements) {
        if (!m.finished()) {
            continue;
        }
        Sums& s = sums[m.name];
        // The first duration sets both bounds; left at 0, the shortest would stay 0 whatever
        // followed.
        if (s.count == 0) {
            order.push_back(m.name);
            s.shortest = s.longest = *m.seconds;
        }
        ++s.count;
        // Tested before adding, because signed overflow is undefined. Durations were found not
        // negative earlier, so the subtraction cannot overflow. With the total 5 below the
        // maximum, 6 more seconds set the flag, and from then on nothing is added for any name.
        overflow = overflow || *m.seconds > std::numeric_limits<std::int64_t>::max() - s.total;
        s.total += overflow ? 0 : *m.seconds;
        s.shortest = std::min(s.shortest, *m.seconds);
        s.longest = std::max(s.longest, *m.seconds);
    }
    std::vector<journal::ProcedureTotals> totals;
    // Refusing is right exactly when the plain sums overflowed. There are then no totals to
    // export, and the caller leaves the exports out.
    try {
        totals = journal::totalsOf(read.measurements);
    } catch (const std::overflow_error&) {
        check(overflow, "totals refused as too large when they are not");
        return std::nullopt;
    }
    check(!overflow, "totals that pass 64 bits were given");
    check(totals.size() == order.size(), "a procedure too many or too few in the totals");
    for (std::size_t i = 0; i < totals.size(); ++i) {
        const journal::ProcedureTotals& t = totals[i];
        const Sums& s = sums[order[i]];
        check(t.name == order[i],
              "totals not in the order of each procedure's first finished measurement");
        check(t.count == s.count && t.total == s.total && t.shortest == s.shortest &&
                  t.longest == s.longest,
              "totals are not the sums of the measurements");
        // Every name in order has at least one measurement, so the division is valid. A total of 7
        // over 2 gives 3 with rest 1, and 2 >= 2 rounds it up to 4; 10 over 3 gives 3 with rest 1,
        // and 2 < 3 leaves it.
        const auto count = static_cast<std::int64_t>(s.count);
        const std::int64_t rest = s.total % count;
        check(t.mean == s.total / count + (2 * rest >= count), "the mean is not rounded half up");
    }
    return totals;
}

// The finished measurements written again as the recorder writes them, with H:MM:SS totals,
// read back: the same names, dates, times and durations.
void checkRewritten(const journal::JournalMeasurements& read) {
    std::string rewritten;
    std::vector<const journal::Measurement*> finished;
    for (const journal::Measurement& m : read.measurements) {
        if (!m.finished()) {
            continue;
        }
        // A name the reader takes for an end or total line, or a mark at the very start,
        // would not read back as a name: only a hand-made journal has them.
        if (m.name.starts_with(journal::kEndWords) || m.name.starts_with(journal::kTotalWords) ||
            (rewritten.empty() && m.name.starts_with(kByteOrderMark))) {
            // One such name gives up the comparison for the whole input, not for this measurement
            // alone.
            return;
        }
        rewritten +=
            std::string(m.name) + std::string(journal::kStartWords) + std::string(m.start) + "\r\n";
        rewritten += std::string(journal::kEndWords) + std::string(m.end) + "\r\n";
        rewritten +=
            std::string(journal::kTotalWords) + journal::hoursMinutesSeconds(*m.seconds) + "\r\n";
        finished.push_back(&m);
    }
    // The texts read back point into rewritten, which therefore must not change from here on.
    // Lines between start and total were not copied, so line numbers may differ and are not
    // compared.
    const journal::JournalMeasurements again = journal::readMeasurements(rewritten);
    check(again.unreadable.empty(), "the rewritten measurements have unreadable blocks");
    check(again.measurements.size() == finished.size(),
          "the rewritten measurements read back a different number");
    for (std::size_t i = 0; i < finished.size(); ++i) {
        const journal::Measurement& a = again.measurements[i];
        const journal::Measurement& b = *finished[i];
        check(a.name == b.name && a.start == b.start && a.end == b.end && a.seconds == b.seconds,
              "a rewritten measurement read back differently", b.line);
    }
}

using Records = std::vector<std::vector<std::string>>;

// RFC 4180 read the plain way: a quoted field runs to the quote that closes it, two quotes
// standing for one; records end in CR LF.
Records parseDelimited(std::string_view text, char separator) {
    // Reading starts with one record of one empty field, and the last field of the last record is
    // the one being filled throughout.
    Records records(1, std::vector<std::string>(1));
    std::size_t i = 0;
    while (i < text.size()) {
        // Fetched anew on each pass, since adding a field or a record may move the strings.
        std::string& field = records.back().back();
        // A quote opens a quoted field only at its beginning. The text "a""b" in quotes gives a"b:
        // the doubled quote adds one and the single one closes.
        if (text[i] == '"' && field.empty()) {
            for (++i;; ++i) {
                check(i < text.size(), "a quoted field is not closed");
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i];
            }
            check(i == text.size() || text[i] == separator || text[i] == '\r',
                  "text after a closing quote");
            continue;
        }
        if (text[i] == separator) {
            records.back().emplace_back();
            ++i;
        } else if (text[i] == '\r') {
            check(i + 1 < text.size() && text[i + 1] == '\n', "a record ends in CR without LF");
            i += 2;
            // A new record begins only when text follows, so the last CR LF leaves no empty record
            // behind. An empty line in the middle becomes a record with one empty field.
            if (i < text.size()) {
                records.emplace_back(1);
            }
        } else {
            check(text[i] != '\n' && text[i] != '"', "a bare LF or quote outside quotes");
            field += text[i++];
        }
    }
    check(text.ends_with("\r\n"), "the last record has no CR LF");
    return records;
}

// The table's heading is at first and its rows follow. More records may come after, as the CSV has
// the measurements below. The lengths are tested before a row is indexed; of the ten columns the
// first four are compared.
void checkTotalsRows(const Records& records, std::size_t first,
                     const std::vector<journal::ProcedureTotals>& totals) {
    check(records.size() >= first + 1 + totals.size() && records[first].size() == 10,
          "the totals table lacks rows");
    for (std::size_t i = 0; i < totals.size(); ++i) {
        const std::vector<std::string>& row = records[first + 1 + i];
        check(row.size() == 10 && row[0] == totals[i].name &&
                  row[1] == std::to_string(totals[i].count) &&
                  row[2] == journal::hoursMinutesSeconds(totals[i].total) &&
                  row[3] == std::to_string(totals[i].total),
              "a totals row does not give back its cells");
    }
}

// This table is the last in its text, so the number of records must match exactly. An unfinished
// measurement has an empty cell for its seconds; the fourth column is checked only for being
// there.
void checkMeasurementRows(const Records& records, std::size_t first,
                          const std::vector<journal::Measurement>& measurements) {
    check(records.size() == first + 1 + measurements.size() && records[first].size() == 6,
          "the measurements table has rows too many or too few");
    for (std::size_t i = 0; i < measurements.size(); ++i) {
        const journal::Measurement& m = measurements[i];
        const std::vector<std::string>& row = records[first + 1 + i];
        check(row.size() == 6 && row[0] == m.name && row[1] == m.start && row[2] == m.end &&
                  row[4] == (m.seconds ? std::to_string(*m.seconds) : std::string()) && row[5] == m.note,
              "a measurement row does not give back its cells", m.line);
    }
}

void checkExports(const journal::JournalMeasurements& read,
                  const std::vector<journal::ProcedureTotals>& totals, std::size_t seed) {
    // The input's size picks the separator, so the same input repeats the same choice: 12 bytes
    // give 12 % 5 = 2, the tab.
    constexpr char kSeparators[] = {';', ',', '\t', ':', ' '};
    const char separator = kSeparators[seed % sizeof kSeparators];
    const std::string csv = journal::measurementsCsv(totals, read.measurements, separator);
    check(std::string_view(csv).starts_with(kByteOrderMark), "the CSV has no byte-order mark");
    const Records records =
        parseDelimited(std::string_view(csv).substr(kByteOrderMark.size()), separator);
    checkTotalsRows(records, 0, totals);
    // With three totals the heading and rows are records 0 to 3, the empty line is 4 and the
    // measurements' heading is 5.
    const std::size_t gap = 1 + totals.size();
    check(records[gap] == std::vector<std::string>{""}, "no empty line between the two tables");
    checkMeasurementRows(records, gap + 1, read.measurements);

    checkTotalsRows(parseDelimited(journal::totalsTabSeparated(totals), '\t'), 0, totals);
    checkMeasurementRows(parseDelimited(journal::measurementsTabSeparated(read.measurements), '\t'),
                         0, read.measurements);
}

} // namespace

// Dates read as the journal is read are what a reader that remembers nothing gives, and a
// date and time read, written again by the recorder's rules, reads back the same.
void checkDates(std::string_view bytes, const journal::JournalMeasurements& plain) {
    journal::RegionalSettings russian;
    russian.shortDatePattern = "dd.MM.yyyy";
    russian.dateSeparator = ".";
    journal::RegionalSettings crowded; // fields with nothing between them read two ways
    crowded.shortDatePattern = "dmyy ddd";
    for (const journal::RegionalSettings& settings : {russian, crowded, journal::RegionalSettings{}}) {
        // Under the crowded pattern 1 November and 11 January 2026 are both written 11126, and
        // both are Sundays, so a date written again need not read back the same.
        const bool writesOneWay = settings.shortDatePattern != crowded.shortDatePattern;
        const journal::DateTimeReader reader(settings, {2026, 12, 15});
        const journal::JournalMeasurements dated = journal::readMeasurements(bytes, reader);
        check(dated.measurements.size() == plain.measurements.size() && dated.unreadable == plain.unreadable,
              "reading dates changed the measurements");
        for (std::size_t i = 0; i < dated.measurements.size(); ++i) {
            // A copy, so its dates can be cleared for the comparison at the end of the loop.
            journal::Measurement m = dated.measurements[i];
            for (const auto& [text, at] : {std::pair{m.start, m.startAt}, std::pair{m.end, m.endAt}}) {
                const std::optional<journal::WallTime> fresh = reader.read(text);
                // A date that cannot be read is kept as a default WallTime, so a fresh reading
                // that gives nothing must match that.
                check(fresh.value_or(journal::WallTime{}) == at, "a remembered date differs from a fresh reading", m.line);
                if (at.read() && writesOneWay) {
                    // The time is written from a fraction of the day: second 43200 becomes 0.5,
                    // noon.
                    const std::string again = journal::dateText(journal::dateOfDayNumber(at.day), settings) + " " +
                                              journal::timeText(at.second / 86400.0, settings);
                    check(reader.read(again) == at, "a date read does not read back as written", m.line);
                }
            }
            // The plain reading had no date reader, so its two dates are defaults; with these
            // cleared, every other field must be equal.
            m.startAt = m.endAt = journal::WallTime{};
            check(m == plain.measurements[i], "reading dates changed a measurement", m.line);
        }
    }
}

// The fuzzer calls this once for each input, which may be empty and has no closing zero byte. The
// measurements are checked first, because the later checks rely on durations that are not
// negative.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const journal::JournalMeasurements read = journal::readMeasurements(bytes);
    checkMeasurements(bytes, read);
    checkDates(bytes, read);
    const std::optional<std::vector<journal::ProcedureTotals>> totals = checkTotals(read);
    checkRewritten(read);
    if (totals) {
        // The exports carry each measurement's note, whatever bytes its lines hold.
        journal::JournalMeasurements noted = read;
        // Notes come in the order of the measurements and go into the copy, so what the other
        // checks read stays as it was.
        const std::vector<std::string> notes = journal::notesOf(bytes, noted.measurements);
        for (std::size_t i = 0; i < notes.size(); ++i) {
            noted.measurements[i].note = notes[i];
        }
        checkExports(noted, *totals, size);
    }
    // Reached only when every check held, since a failed one aborts the process.
    return 0;
}
