/*
 * Checks the path from journal bytes to exported tables: the reader that finds measurements and
 * broken blocks, the notes gathered for each measurement, the totals and medians per procedure,
 * and the CSV and tab-separated texts. Input for the reader comes either from a recording made
 * with the recorder's own functions or from lines put together by hand out of the recorder's word
 * constants, so a change to those words reaches both sides at once. Tests of the later stages
 * mostly skip the reader and build measurements directly. Most tests walk a table of cases, with a
 * trace naming the one that failed.
 */
#include "journal/Measurements.h"

#include "TestSupport.h"
#include "journal/MeasurementsExport.h"
#include "journal/Recorder.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using journal::Measurement;
using journal::ProcedureTotals;
using journal::Unreadable;
using journal::UnreadableBlock;
using namespace std::string_literals;

namespace journal {

// Readable failures: the default would print the structs' bytes.
void PrintTo(const Measurement& m, std::ostream* out) {
    *out << "{\"" << m.name << "\" \"" << m.start << "\" \"" << m.end << "\" "
         << (m.seconds ? std::to_string(*m.seconds) : "running") << " lines " << m.line << "-"
         << m.lastLine << "}";
}
// GoogleTest finds these printers by argument-dependent lookup, so they have to stay in the
// namespace of the types they print. Moved into the unnamed namespace below, they would still
// compile but no longer be picked up.
void PrintTo(const ProcedureTotals& t, std::ostream* out) {
    *out << "{\"" << t.name << "\" " << t.count << " total " << t.total << " mean " << t.mean << " "
         << t.shortest << "-" << t.longest << "}";
}
// The reason is printed as its enumerator's number, so a failure message has to be read against
// the declaration of Unreadable.
void PrintTo(const UnreadableBlock& b, std::ostream* out) {
    *out << "{line " << b.line << " why " << static_cast<int>(b.why) << "}";
}

} // namespace journal

namespace {

// A journal written by the recorder itself, with notes typed between its lines, so that the
// reader is tried on exactly what the writer writes.
struct Recording {
    // Nothing here advances by itself: start and stop each set the time before reading it, so the
    // stamps and totals are the same on every run.
    testsupport::FixedClock clock;
    // Only the date's pattern and separator are set. The time separator and the leading zero keep
    // their defaults, which the expected stamps such as "9:05:07" rely on; a case may change them
    // on its own recording before it writes.
    journal::RegionalSettings settings = [] {
        journal::RegionalSettings russian;
        russian.shortDatePattern = "dd.MM.yyyy";
        russian.dateSeparator = ".";
        return russian;
    }();
    journal::InMemoryJournal journal;
    // Filled by start and emptied by stop. stop reads it without a check, so a case must have
    // called start since the last stop. A second start simply overwrites it, and the earlier
    // measurement can then no longer be ended.
    journal::RecorderState running;

    // Days of May 2024. A start whatever the button showed: that is how a start comes to
    // follow a start, when a journal was restored without its running measurement.
    void start(std::string_view name, unsigned day, unsigned hour, unsigned minute,
               unsigned second) {
        clock.set(2024, 5, day, hour, minute, second);
        running = journal::measurementStarting(name, clock.now(), settings);
        journal::appendStart(journal, *running);
    }
    void stop(unsigned day, unsigned hour, unsigned minute, unsigned second) {
        clock.set(2024, 5, day, hour, minute, second);
        // The end is computed from the state kept by the last start, so the reset has to come
        // after this call.
        journal::appendEnd(journal, *running, clock.now(), settings);
        running.reset();
    }
    // The line break is added here so that whatever is written next begins a line of its own;
    // otherwise the note would become part of the following procedure's name.
    void note(std::string_view text) { journal.appendAtEnd(std::string(text) + "\r\n"); }
};

// Every line gets its CR LF, the last one included. Cases about a journal that stops without a
// break have to join their strings themselves.
std::string lines(std::initializer_list<std::string_view> lines) {
    std::string bytes;
    for (std::string_view line : lines) {
        bytes.append(line).append("\r\n");
    }
    return bytes;
}

// The stamp is put in as given. Tests pass texts such as "s" because the reader hands stamps back
// as text and takes the duration from the total line, not from the difference of the two stamps.
std::string startLine(std::string_view name, std::string_view stamp) {
    return std::string(name) + std::string(journal::kStartWords) + std::string(stamp);
}
std::string endLine(std::string_view stamp) {
    return std::string(journal::kEndWords) + std::string(stamp);
}
std::string totalLine(std::string_view duration) {
    return std::string(journal::kTotalWords) + std::string(duration);
}

// One measurement whose total line holds `duration`.
std::string measurementWithTotal(std::string_view duration) {
    return lines({startLine("x", "s"), endLine("e"), totalLine(duration)});
}

TEST(ReadMeasurements, WhatTheRecorderWrites) {
    struct Case {
        const char* what;
        std::function<void(Recording&)> write;
        std::vector<Measurement> expected;
    };
    // Each expected measurement lists name, start stamp, end stamp, seconds, first line and last
    // line. A start writes one line and a stop writes two, the end and the total, so an
    // undisturbed measurement spans three lines. Notes count as lines too, which shifts the
    // numbers.
    const std::vector<Case> cases{
        {"one measurement",
         [](Recording& r) {
             // From 9:05:07 to 9:07:49 is 2 minutes 42 seconds, hence 162.
             r.start("Опыт 1", 1, 9, 5, 7);
             r.stop(1, 9, 7, 49);
         },
         {{"Опыт 1", "01.05.2024 9:05:07", "01.05.2024 9:07:49", 162, 1, 3}}},
        {"notes before, between and after the lines, one indented like the recorder's",
         [](Recording& r) {
             r.note("план на день");
             r.start("A", 1, 8, 0, 0);
             r.note("реактив взят");
             r.note("            отступ: как у строк записи");
             r.stop(1, 8, 1, 30);
             r.note("итог");
             r.start("B", 1, 9, 0, 0);
             r.stop(1, 9, 0, 5);
         },
         {{"A", "01.05.2024 8:00:00", "01.05.2024 8:01:30", 90, 2, 6},
          {"B", "01.05.2024 9:00:00", "01.05.2024 9:00:05", 5, 8, 10}}},
        {"a measurement still running at the end",
         [](Recording& r) {
             r.start("A", 1, 8, 0, 0);
             r.stop(1, 8, 0, 1);
             // With no end line the measurement is still returned, with an empty end, no seconds,
             // and its start line as its last line as well.
             r.start("B", 1, 8, 5, 0);
         },
         {{"A", "01.05.2024 8:00:00", "01.05.2024 8:00:01", 1, 1, 3},
          {"B", "01.05.2024 8:05:00", "", std::nullopt, 4, 4}}},
        {"a start before the end leaves the earlier one unfinished",
         [](Recording& r) {
             r.start("A", 1, 8, 0, 0);
             r.start("B", 1, 8, 10, 0);
             r.stop(1, 8, 20, 0);
         },
         {{"A", "01.05.2024 8:00:00", "", std::nullopt, 1, 1},
          {"B", "01.05.2024 8:10:00", "01.05.2024 8:20:00", 600, 2, 4}}},
        {"a name holding the start words",
         [](Recording& r) {
             // The name is split from the stamp at the last occurrence of the start words.
             // Splitting at the first would cut this name down to "Опыт" and push the rest into
             // the stamp.
             r.start("Опыт начало: второй начало: ", 1, 8, 0, 0);
             r.stop(1, 8, 0, 2);
         },
         {{"Опыт начало: второй начало: ", "01.05.2024 8:00:00", "01.05.2024 8:00:02", 2, 1, 3}}},
        {"an empty name",
         [](Recording& r) {
             r.start("", 1, 8, 0, 0);
             r.stop(1, 8, 0, 2);
         },
         {{"", "01.05.2024 8:00:00", "01.05.2024 8:00:02", 2, 1, 3}}},
        {"over a day",
         [](Recording& r) {
             r.start("long", 1, 12, 0, 0);
             r.stop(3, 14, 0, 9);
         },
         {{"long", "01.05.2024 12:00:00", "03.05.2024 14:00:09", 50 * 3600 + 9, 1, 3}}},
        {"a leading zero in hours",
         [](Recording& r) {
             r.settings.leadingZeroInHours = true;
             r.start("z", 1, 9, 5, 7);
             r.stop(1, 9, 5, 49);
         },
         {{"z", "01.05.2024 09:05:07", "01.05.2024 09:05:49", 42, 1, 3}}},
        {"other time separators, changed between measurements",
         [](Recording& r) {
             for (const char* separator : {".", "h", " ч ", "-"}) {
                 r.settings.timeSeparator = separator;
                 r.start(separator, 1, 8, 0, 0);
                 r.stop(1, 9, 2, 3);
             }
         },
         {{".", "01.05.2024 8.00.00", "01.05.2024 9.02.03", 3723, 1, 3},
          {"h", "01.05.2024 8h00h00", "01.05.2024 9h02h03", 3723, 4, 6},
          {" ч ", "01.05.2024 8 ч 00 ч 00", "01.05.2024 9 ч 02 ч 03", 3723, 7, 9},
          {"-", "01.05.2024 8-00-00", "01.05.2024 9-02-03", 3723, 10, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recording recording;
        c.write(recording);
        // The text is kept in a local so that it outlives the result, whose fields may refer to
        // these bytes while they are compared.
        const std::string bytes = recording.journal.text();
        const journal::JournalMeasurements read = journal::readMeasurements(bytes);
        EXPECT_EQ(read.measurements, c.expected);
        EXPECT_EQ(read.unreadable, std::vector<UnreadableBlock>{});
    }
}

// Every total the recorder can write reads back as its whole seconds, whatever the settings;
// a negative one (the clock set back meanwhile) is reported, never summed.
TEST(ReadMeasurements, TotalsTheRecorderWritesReadBack) {
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t smallest = std::numeric_limits<std::int64_t>::min();
    for (const char* separator : {":", ".", "h", " ч ", "-", "::"}) {
        for (const bool leadingZero : {false, true}) {
            journal::RegionalSettings settings;
            settings.timeSeparator = separator;
            settings.leadingZeroInHours = leadingZero;
            // Milliseconds are cut off, not rounded: 999 reads back as 0 and 162'500 as 162. The
            // value 93'600'000 is 26 hours, so hours have to run on past a day, and the largest
            // value gives the longest hour count the recorder can write.
            for (const std::int64_t milliseconds :
                 {std::int64_t{0}, std::int64_t{999}, std::int64_t{162'500},
                  std::int64_t{93'600'000}, largest}) {
                const std::string total = journal::durationText(milliseconds, settings);
                SCOPED_TRACE(total);
                const std::string bytes = measurementWithTotal(total);
                const auto read = journal::readMeasurements(bytes);
                ASSERT_EQ(read.measurements.size(), 1u);
                EXPECT_EQ(read.measurements[0].seconds, milliseconds / 1000);
            }
            // One millisecond below zero is less than a whole second, yet its text must still
            // carry a sign the reader notices. With "-" as the separator, that sign must also be
            // told apart from the separators. The smallest value has no positive counterpart in 64
            // bits, so the text cannot be made by simply negating it.
            for (const std::int64_t milliseconds :
                 {std::int64_t{-1}, std::int64_t{-162'000}, smallest}) {
                const std::string total = journal::durationText(milliseconds, settings);
                SCOPED_TRACE(total);
                const std::string bytes = measurementWithTotal(total);
                const auto read = journal::readMeasurements(bytes);
                EXPECT_TRUE(read.measurements.empty());
                EXPECT_EQ(read.unreadable,
                          (std::vector<UnreadableBlock>{{3, Unreadable::NegativeTotal}}));
            }
        }
    }
}

TEST(ReadMeasurements, TotalLinesEditedByHand) {
    struct Case {
        std::string duration;
        std::optional<std::int64_t> seconds; // nothing: unreadable
    };
    // Hours may have any number of digits, leading zeros included; minutes and seconds need
    // exactly two digits and stay below 60. Whatever stands between hours and minutes has to stand
    // again between minutes and seconds. The upper limit is on the hours alone: 2562047788015 is
    // the most that fits, and with it 59:59 is still accepted, giving 2562047788015 * 3600 + 3599
    // seconds. The literals ending in s keep their zero byte, which a plain literal would end at.
    const std::vector<Case> cases{
        {"1:02:03", 3723},
        {"001:02:03", 3723},
        {"0 h. 02 h. 03", 123}, // a separator of several bytes
        {"2562047788015:59:59",
         9'223'372'036'857'599}, // the most hours a 64-bit count of milliseconds holds
        {"2562047788016:00:00", std::nullopt}, // more than the recorder can write
        {"99999999999999999999999:00:00", std::nullopt},
        {"about three minutes", std::nullopt},
        {"", std::nullopt},
        {"0:60:00", std::nullopt},
        {"0:00:60", std::nullopt},
        {"0:2:03", std::nullopt},
        {"0:02:3", std::nullopt},
        {"0:02:03:04", std::nullopt},
        {"0:02.03", std::nullopt}, // two different separators
        {"00203", std::nullopt},   // no separator
        {":02:03", std::nullopt},  // no hours
        {"0:02:03 ", std::nullopt},
        {" 0:02:03", std::nullopt},
        {"+0:02:03", std::nullopt},
        {"0:02:0\0"s, std::nullopt},
        {"0:0x:03", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        const std::string bytes = measurementWithTotal(c.duration);
        const auto read = journal::readMeasurements(bytes);
        if (c.seconds) {
            ASSERT_EQ(read.measurements.size(), 1u);
            EXPECT_EQ(read.measurements[0].seconds, c.seconds);
            EXPECT_TRUE(read.unreadable.empty());
        } else {
            EXPECT_TRUE(read.measurements.empty());
            // An unreadable total costs the whole measurement: it is reported at the total's line
            // and not also returned as one still running.
            EXPECT_EQ(read.unreadable, (std::vector<UnreadableBlock>{{3, Unreadable::TotalText}}));
        }
    }
}

// Lines deleted or moved by hand: each broken block is reported once, at the line to look at,
// and the measurements around it still read.
TEST(ReadMeasurements, BlocksBrokenByHand) {
    const std::string start = startLine("A", "s");
    const std::string end = endLine("e");
    const std::string total = totalLine("0:00:05");
    const Measurement a{"A", "s", "e", 5, 1, 3};
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<Measurement> measurements;
        std::vector<UnreadableBlock> unreadable;
    };
    const std::vector<Case> cases{
        {"a total deleted, then a measurement",
         lines({start, end, start, end, total}),
         {{"A", "s", "e", 5, 3, 5}},
         {{2, Unreadable::NoTotal}}},
        {"a total deleted at the end",
         lines({start, end, total, start, end}),
         {a},
         {{5, Unreadable::NoTotal}}},
        {"an end deleted",
         lines({start, total, start, end, total}),
         {{"A", "s", "e", 5, 3, 5}},
         {{2, Unreadable::NoEnd}}},
        {"a start deleted: its end and total are one block",
         lines({end, total, start, end, total}),
         {{"A", "s", "e", 5, 3, 5}},
         {{1, Unreadable::NoStart}}},
        {"a start and a total deleted",
         lines({end, start, end, total}),
         {{"A", "s", "e", 5, 2, 4}},
         {{1, Unreadable::NoStart}}},
        {"an end line twice",
         lines({start, end, end, total}),
         {},
         {{2, Unreadable::NoTotal}, {3, Unreadable::NoStart}}},
        {"a total line twice", lines({start, end, total, total}), {a}, {{4, Unreadable::NoEnd}}},
        {"a total line alone", lines({total}), {}, {{1, Unreadable::NoEnd}}},
        {"notes between end and total",
         lines({start, end, "note", total}),
         {{"A", "s", "e", 5, 1, 4}},
         {}},
        {"the start words without their first space are a note",
         lines({"Aначало: s", end, total}),
         {},
         {{2, Unreadable::NoStart}}},
        {"no line break at the very end", start + "\r\n" + end + "\r\n" + total, {a}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = journal::readMeasurements(c.bytes);
        EXPECT_EQ(read.measurements, c.measurements);
        EXPECT_EQ(read.unreadable, c.unreadable);
    }
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would never end.
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Lines numbered as the memo shows them: a lone CR or LF ends a line as CR LF does, and the
// byte-order mark at the start belongs to no line.
TEST(ReadMeasurements, LineBreaksAndTheByteOrderMark) {
    Recording recording;
    recording.note("note");
    recording.start("A", 1, 8, 0, 0);
    recording.stop(1, 8, 0, 3);
    recording.start("B", 1, 8, 1, 0);
    const std::string crlf = recording.journal.text();
    const std::vector<Measurement> expected{
        {"A", "01.05.2024 8:00:00", "01.05.2024 8:00:03", 3, 2, 4},
        {"B", "01.05.2024 8:01:00", "", std::nullopt, 5, 5}};
    // All breaks become LF first, then the first one is turned into a lone CR and the last one
    // into CR LF, so one journal holds all three kinds. If CR LF counted as two breaks, or a lone
    // CR as none, the line numbers 2 to 4 and 5 would no longer match.
    std::string mixed = replaceAll(crlf, "\r\n", "\n");
    mixed.replace(mixed.find('\n'), 1, "\r");
    mixed.replace(mixed.rfind('\n'), 1, "\r\n");
    const std::vector<std::pair<const char*, std::string>> journals{
        {"CR LF", crlf},
        {"LF", replaceAll(crlf, "\r\n", "\n")},
        {"CR", replaceAll(crlf, "\r\n", "\r")},
        {"mixed", mixed},
        {"a mark before the note", "\xEF\xBB\xBF" + crlf},
    };
    for (const auto& [what, bytes] : journals) {
        SCOPED_TRACE(what);
        EXPECT_EQ(journal::readMeasurements(bytes).measurements, expected);
    }

    const std::string mark = "\xEF\xBB\xBF";
    // Copies the name out as a string before the temporary result is gone. The call to at makes a
    // journal without measurements fail with an exception instead of reading past the end.
    const auto nameOf = [](const std::string& bytes) {
        return std::string(journal::readMeasurements(bytes).measurements.at(0).name);
    };
    EXPECT_EQ(nameOf(mark + crlf.substr(crlf.find("A "))), "A");
    const std::string markedEnd = mark + endLine("e") + "\n" + totalLine("0:00:01");
    EXPECT_EQ(journal::readMeasurements(markedEnd).unreadable,
              (std::vector<UnreadableBlock>{{1, Unreadable::NoStart}}));
    // Anywhere else a mark is the user's and stays in the name.
    EXPECT_EQ(nameOf("\r\n" + mark + startLine("A", "s")), mark + "A");
    // Only one mark is dropped at the start; the second already belongs to the name.
    EXPECT_EQ(nameOf(mark + mark + startLine("A", "s")), mark + "A");
}

TEST(ReadMeasurements, AnyBytesAreTakenAsTheyAre) {
    // The name holds a zero byte and sequences that are not valid UTF-8, such as 0xFF and an
    // encoded surrogate. Reading must neither stop at the zero byte nor repair or reject the
    // others.
    const std::string name = "a\0b\xFF\xD0 \xED\xA0\x80"s;
    const std::string stamp = "\0\x80"s;
    const std::string bytes = lines({startLine(name, stamp), endLine(stamp), totalLine("0:00:01")});
    const auto read = journal::readMeasurements(bytes);
    ASSERT_EQ(read.measurements.size(), 1u);
    EXPECT_EQ(read.measurements[0].name, name);
    EXPECT_EQ(read.measurements[0].start, stamp);
    EXPECT_EQ(read.measurements[0].end, stamp);

    // Breaks alone and a single zero byte hold no measurement and nothing broken. The bare start
    // words do make one, with an empty name and an empty stamp.
    for (const std::string& bytes :
         {""s, "\r"s, "\n\r"s, "\0"s, std::string(journal::kStartWords)}) {
        const auto nothing = journal::readMeasurements(bytes);
        EXPECT_EQ(nothing.measurements.size(), bytes == journal::kStartWords ? 1u : 0u);
        EXPECT_TRUE(nothing.unreadable.empty());
    }
}

// The start words found at every place in a line, among bytes that are also bytes of the
// words, so that a search stepping too far or too little shows.
TEST(ReadMeasurements, StartWordsFoundWhereverTheyStand) {
    const std::string filler = "9 :\xD0\xBE.\xD1";
    // Gives `size` bytes of the filler, starting at offset `from` and wrapping round. Using the
    // length of one side as the offset of the other varies which bytes touch the start words, both
    // before and behind them.
    const auto fill = [&filler](std::size_t size, std::size_t from) {
        std::string text;
        for (std::size_t i = 0; i < size; ++i) {
            text += filler[(from + i) % filler.size()];
        }
        return text;
    };
    // The words are tried at each offset from 0 to 39 with 0 to 39 bytes behind them, 1600 lines
    // in all. The assertion stops at the first wrong pair and prints both lengths.
    for (std::size_t before = 0; before < 40; ++before) {
        for (std::size_t after = 0; after < 40; ++after) {
            const std::string name = fill(before, after);
            const std::string stamp = fill(after, before);
            const std::string bytes = startLine(name, stamp);
            const auto read = journal::readMeasurements(bytes);
            ASSERT_EQ(read.measurements.size(), 1u) << before << " " << after;
            EXPECT_EQ(read.measurements[0].name, name) << before << " " << after;
            EXPECT_EQ(read.measurements[0].start, stamp) << before << " " << after;
        }
    }
}

// Shapes that would make a careless search quadratic: a long line full of near misses, and
// a line of start words, whose name is all but the last.
TEST(ReadMeasurements, LongLinesOfNearMisses) {
    // Each repeat has the start words with an "x" where their closing space should be, so the
    // search keeps nearly matching. There is no line break, so all of it is one long note. No time
    // is checked: a quadratic search would show as a test that hardly ends.
    std::string nearMisses;
    while (nearMisses.size() < 16'000'000) {
        nearMisses += " начало:x: :";
    }
    EXPECT_TRUE(journal::readMeasurements(nearMisses).measurements.empty());

    std::string words;
    for (int i = 0; i < 1'000'000; ++i) {
        words += journal::kStartWords;
    }
    words += "stamp";
    const auto read = journal::readMeasurements(words);
    ASSERT_EQ(read.measurements.size(), 1u);
    // What remains for the name is everything but the last start words and the five bytes of
    // "stamp".
    EXPECT_EQ(read.measurements[0].name.size(), words.size() - journal::kStartWords.size() - 5);
    EXPECT_EQ(read.measurements[0].start, "stamp");
}

// What the user wrote under each measurement comes back with it, whatever lines surround it.
TEST(NotesOf, TheLinesBetweenAStartAndTheNextButItsOwnEndAndTotal) {
    const std::string a = startLine("Alpha", "9:00"), end = endLine("9:10"), total = totalLine("0:10:00");
    const std::string b = startLine("Beta", "10:00");
    struct Case {
        const char* what;
        std::string journal;
        // One entry for each measurement the reader returns, in the same order, and empty where
        // nothing was written. Kept lines are joined by a single LF whatever break the journal
        // used, with none at the end.
        std::vector<std::string> notes;
    } cases[] = {
        {"none", lines({a, end, total, b}), {"", ""}},
        {"under the start line, while running", lines({a, end, total, b, "осадок 2 мм"}), {"", "осадок 2 мм"}},
        {"after the total", lines({a, end, total, "реактив сменили", b}), {"реактив сменили", ""}},
        {"both, in the order written, blank lines left out",
         lines({a, "осадок", "", "  \t", end, total, "реактив сменили", b}), {"осадок\nреактив сменили", ""}},
        {"lines before the first start belong to none", lines({"вчерашнее", a, end, total}), {""}},
        {"a line that reads like the program's but is not one",
         lines({a, "Примечание: Конец: в 9:20", "Конец: рано", end, total}), {"Примечание: Конец: в 9:20\nКонец: рано"}},
        {"a stray end line after the total, as it stands", lines({a, end, total, end}), {end}},
        {"a start that makes no measurement ends the note before it", lines({a, end, total, "x", b, end, "y"}), {"x"}},
        {"LF and a lone CR end lines too", a + "\n" + end + "\n" + total + "\rпервая\nвторая", {"первая\nвторая"}},
        {"after a byte-order mark", "\xef\xbb\xbf" + lines({a, "осадок", end, total}), {"осадок"}},
        {"a note with no break at the journal's end", lines({a, end, total}) + "последняя", {"последняя"}},
    };
    // A measurement's own end and total are left out only once: a further end line after the total
    // is ordinary note text. In the case with "x", the second start has an end but no total, so it
    // yields no measurement; it still closes Alpha's note, and "y" belongs to nobody.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The notes are looked up in the same text the measurements were read from, since their
        // line numbers mean nothing in another one.
        const journal::JournalMeasurements read = journal::readMeasurements(c.journal);
        EXPECT_EQ(journal::notesOf(c.journal, read.measurements), c.notes);
    }
}

// Takes up three lines like a recorded block. The line matters only to tests that look for it in
// an error message; the others leave it at 1.
Measurement finished(std::string_view name, std::int64_t seconds, std::size_t line = 1) {
    return {name, "s", "e", seconds, line, line + 2};
}
Measurement running(std::string_view name) {
    return {name, "s", "", std::nullopt, 1, 1};
}

// B stands first in the list, but that one is still running, so B takes its place only at its
// first finished measurement, after "A ". C never finishes and gets no entry, while the empty name
// with 0 seconds counts like any other. Names differing in case or in a trailing space stay apart.
TEST(TotalsOf, PerProcedureByteForByteInOrderOfFirstFinished) {
    const std::vector<Measurement> measurements{
        running("B"),     finished("A", 10), finished("a", 20), finished("A ", 30),
        finished("B", 7), finished("A", 15), running("C"),      finished("A", 4),
        running("A"),     finished("", 0),   finished("B", 8),
    };
    const std::vector<ProcedureTotals> expected{
        {"A", 3, 29, 10, 4, 15}, // 9.67 rounds to 10
        {"a", 1, 20, 20, 20, 20}, {"A ", 1, 30, 30, 30, 30},
        {"B", 2, 15, 8, 7, 8}, // 7.5 rounds half up
        {"", 1, 0, 0, 0, 0},
    };
    EXPECT_EQ(journal::totalsOf(measurements), expected);
    EXPECT_TRUE(journal::totalsOf(std::vector<Measurement>{running("C")}).empty());
}

// The median of a procedure's finished measurements, its name byte for byte: of an even count
// the lower middle one, nothing unfinished or of another name counted.
TEST(MedianSecondsOf, TheMiddleFinishedDurationOfTheName) {
    const std::vector<Measurement> measurements{
        finished("A", 30), finished("a", 1), running("A"), finished("A", 10), finished("A ", 2),
        finished("A", 600), finished("B", 5), finished("B", 7), finished("C", 9),
    };
    // A has finished in 30, 10 and 600 seconds, which sorted puts 30 in the middle; the long one
    // does not pull it up as it would a mean. B has 5 and 7, so the lower, 5, is taken rather than
    // 6.
    const struct {
        std::string_view name;
        std::optional<std::int64_t> median;
    } cases[] = {{"A", 30}, {"B", 5}, {"C", 9}, {"a", 1}, {"D", std::nullopt}, {"", std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(journal::medianSecondsOf(measurements, c.name), c.median) << c.name;
    }
}

// Enough procedures, and names alike enough, that a lookup by name has to tell apart names
// sharing their first and last bytes, their length or a prefix, and keep them through growth.
TEST(TotalsOf, ManyProceduresTakingTurns) {
    // The short names lie on both sides of eight bytes and are prefixes of one another. The list
    // is complete before any measurement is made from it, because growing it later could move
    // strings that measurements refer to.
    std::vector<std::string> names{"", "a", "ab", "abc", "abcdefg", "abcdefgh", "abcdefghi"};
    for (int i = 0; i < 600; ++i) {
        const std::string n = std::to_string(i);
        names.push_back("Опыт " + n);
        names.push_back("Серия " + n + " опыта одного и того же");
        names.push_back("Серия опыта " + n + " одного и того же");
    }
    std::vector<Measurement> measurements;
    for (std::int64_t round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            measurements.push_back(
                finished(names[i], round * 10 + static_cast<std::int64_t>(i % 7)));
        }
    }
    const std::vector<ProcedureTotals> totals = journal::totalsOf(measurements);
    ASSERT_EQ(totals.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The durations of name i are s, s + 10 and s + 20, so for i = 3 they are 3, 13 and 23:
        // total 39, mean 13. The first round meets the names in list order, which is why the
        // totals can be compared index by index.
        const std::int64_t s = static_cast<std::int64_t>(i % 7);
        EXPECT_EQ(totals[i], (ProcedureTotals{names[i], 3, 3 * s + 30, s + 10, s, s + 20}))
            << names[i];
    }
}

TEST(TotalsOf, MeanRoundsHalfUp) {
    struct Case {
        std::vector<std::int64_t> seconds;
        std::int64_t mean;
    };
    // The sums and counts give 3/2 = 1.5 to 2, 4/3 to 1, 5/3 to 2, 3/4 to 1, 1/4 to 0 and 2/4 to
    // 1. The last case also rules out adding half the count to the total before dividing, since
    // that sum would not fit.
    const std::vector<Case> cases{
        {{1, 2}, 2},
        {{1, 1, 2}, 1},
        {{1, 2, 2}, 2},
        {{0, 1, 1, 1}, 1},
        {{0, 0, 0, 1}, 0},
        {{1, 0, 0, 1}, 1},
        // Near the largest total, where twice the remainder would overflow.
        {{std::numeric_limits<std::int64_t>::max() - 1, 0},
         std::numeric_limits<std::int64_t>::max() / 2},
        {{std::numeric_limits<std::int64_t>::max(), 0},
         std::numeric_limits<std::int64_t>::max() / 2 + 1},
    };
    for (const Case& c : cases) {
        std::vector<Measurement> measurements;
        for (const std::int64_t s : c.seconds) {
            measurements.push_back(finished("x", s));
        }
        EXPECT_EQ(journal::totalsOf(measurements).at(0).mean, c.mean)
            << testing::PrintToString(c.seconds);
    }
}

TEST(TotalsOf, ATotalPastSixtyFourBitsIsRefusedWithTheLine) {
    // This is 2^62, so two of them make 2^63, one more than the largest 64-bit value. The line
    // named in the message is that of the measurement that goes over, 7, not the procedure's first
    // at 4.
    const std::int64_t most = std::numeric_limits<std::int64_t>::max() / 2 + 1;
    const std::vector<Measurement> measurements{finished("other", 1, 1), finished("x", most, 4),
                                                finished("x", most, 7)};
    try {
        journal::totalsOf(measurements);
        // Without this, a call that throws nothing would let the test pass.
        FAIL() << "no error";
    } catch (const std::overflow_error& e) {
        EXPECT_STREQ(e.what(), "Итоги не подсчитаны: измерения процедуры из строки 7 вместе длятся больше "
                               "9223372036854775807 секунд, а больше программа не считает. Журнал не изменён.");
    }
}

TEST(TotalsOf, ANegativeDurationIsRefusedWithTheLine) {
    // The reader reports negative totals instead of returning them, so such a value can only come
    // from a caller that built the measurement itself. Hence a different exception from the one
    // for an overlong total.
    const std::vector<Measurement> measurements{finished("x", 5, 1), finished("x", -1, 4)};
    try {
        journal::totalsOf(measurements);
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("line 4"), std::string::npos) << e.what();
    }
}

TEST(HoursMinutesSeconds, LikeTheTotalLines) {
    // Hours are not broken up into days, and the sign stands once, in front of the whole text. The
    // smallest value ends in 08 where the largest ends in 07, because its magnitude is one greater
    // and has no positive 64-bit form.
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {0, "0:00:00"},
        {59, "0:00:59"},
        {60, "0:01:00"},
        {3599, "0:59:59"},
        {3600, "1:00:00"},
        {93'600, "26:00:00"},
        {-1, "-0:00:01"},
        {-3723, "-1:02:03"},
        {std::numeric_limits<std::int64_t>::max(), "2562047788015215:30:07"},
        {std::numeric_limits<std::int64_t>::min(), "-2562047788015215:30:08"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(journal::hoursMinutesSeconds(seconds), text);
    }
}

constexpr std::string_view kMark = "\xEF\xBB\xBF";

TEST(MeasurementsCsv, SmallExportByteForByte) {
    const std::vector<Measurement> measurements{
        {"Опыт 1", "01.05.2024 8:00:00", "01.05.2024 8:02:42", 162, 1, 3},
        {"Опыт 1", "01.05.2024 9:00:00", "02.05.2024 11:00:01", 93'601, 4, 6, {}, {}, "осадок; 2, мм\nреактив \"Б\""},
        {"Проба \"А\"; 2", "03.05.2024 8:00:00", "", std::nullopt, 7, 7},
    };
    // The two finished durations add up to 162 + 93601 = 93763, whose half, 46881.5, rounds to
    // 46882 or 13:01:22. The unfinished one is missing from the totals but keeps its row in the
    // second table, with end, both durations and note empty.
    const auto totals = journal::totalsOf(measurements);
    EXPECT_EQ(journal::measurementsCsv(totals, measurements, ';'),
              std::string(kMark) +
                  "Процедура;Измерений;Всего;Всего, с;Среднее;Среднее, с;Кратчайшее;Кратчайшее, с;"
                  "Самое долгое;Самое долгое, с\r\n"
                  "Опыт 1;2;26:02:43;93763;13:01:22;46882;0:02:42;162;26:00:01;93601\r\n"
                  "\r\n"
                  "Процедура;Начало;Конец;Длительность;Длительность, с;Заметка\r\n"
                  "Опыт 1;01.05.2024 8:00:00;01.05.2024 8:02:42;0:02:42;162;\r\n"
                  "Опыт 1;01.05.2024 9:00:00;02.05.2024 11:00:01;26:00:01;93601;\"осадок; 2, мм\nреактив \"\"Б\"\"\"\r\n"
                  "\"Проба \"\"А\"\"; 2\";03.05.2024 8:00:00;;;;\r\n");
    // With a comma as separator the headings that contain one need quotes, while the note is
    // quoted either way, for its line break and quotes. Rows end in CR LF, but the LF inside the
    // note stays as written.
    EXPECT_EQ(journal::measurementsCsv(totals, measurements, ','),
              std::string(kMark) +
                  "Процедура,Измерений,Всего,\"Всего, с\",Среднее,\"Среднее, "
                  "с\",Кратчайшее,\"Кратчайшее, с\","
                  "Самое долгое,\"Самое долгое, с\"\r\n"
                  "Опыт 1,2,26:02:43,93763,13:01:22,46882,0:02:42,162,26:00:01,93601\r\n"
                  "\r\n"
                  "Процедура,Начало,Конец,Длительность,\"Длительность, с\",Заметка\r\n"
                  "Опыт 1,01.05.2024 8:00:00,01.05.2024 8:02:42,0:02:42,162,\r\n"
                  "Опыт 1,01.05.2024 9:00:00,02.05.2024 11:00:01,26:00:01,93601,\"осадок; 2, мм\nреактив \"\"Б\"\"\"\r\n"
                  "\"Проба \"\"А\"\"; 2\",03.05.2024 8:00:00,,,,\r\n");
}

TEST(MeasurementsCsv, QuotesExactlyTheFieldsThatNeedIt) {
    struct Case {
        std::string name;
        char separator;
        std::string field;
    };
    const std::vector<Case> cases{
        {"Опыт", ';', "Опыт"},
        {"", ';', ""},
        {"a;b", ';', "\"a;b\""},
        {"a,b", ';', "a,b"},
        {"a,b", ',', "\"a,b\""},
        {"a;b", ',', "a;b"},
        {"say \"hi\"", ';', "\"say \"\"hi\"\"\""},
        {"\"", ';', "\"\"\"\""},
        {"two\r\nlines", ';', "\"two\r\nlines\""},
        {"lf\nonly", ',', "\"lf\nonly\""},
        {"cr\ronly", ',', "\"cr\ronly\""},
        {"tab\there", ';', "tab\there"},
        {"tab\there", '\t', "\"tab\there\""},
        {" spaces ", ',', " spaces "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Measurement> measurements{running(c.name)};
        const std::string sep(1, c.separator);
        const std::string csv = journal::measurementsCsv({}, measurements, c.separator);
        // A running measurement fills only the first two of the six columns, so the name and "s"
        // are followed by four separators with nothing after them.
        const std::string row = c.field + sep + "s" + sep + sep + sep + sep + "\r\n";
        // Only the last row is compared, so the headings do not matter. Were the text shorter than
        // the row, the unsigned subtraction below would wrap round.
        ASSERT_GE(csv.size(), row.size());
        EXPECT_EQ(csv.substr(csv.size() - row.size()), row);
    }
}

TEST(MeasurementsCsv, RefusesSeparatorsThatCannotBeToldApart) {
    for (const char separator : {'"', '\r', '\n'}) {
        // The separator is printed as a number because a CR or LF would not be visible in the
        // message.
        EXPECT_THROW(journal::measurementsCsv({}, {}, separator), std::invalid_argument)
            << int{separator};
    }
}

TEST(TabSeparated, PastesAsOneCellEachAndNoByteOrderMark) {
    const std::vector<Measurement> measurements{
        {"tab\there", "01.05.2024 8:00:00", "01.05.2024 8:00:05", 5, 1, 3},
        {"\"quoted\", plain", "01.05.2024 9:00:00", "", std::nullopt, 4, 4, {}, {}, "две\nстроки"},
    };
    // A tab forces quotes here and a comma does not; quotes inside a field are doubled, as in the
    // CSV.
    EXPECT_EQ(journal::measurementsTabSeparated(measurements),
              "Процедура\tНачало\tКонец\tДлительность\tДлительность, с\tЗаметка\r\n"
              "\"tab\there\"\t01.05.2024 8:00:00\t01.05.2024 8:00:05\t0:00:05\t5\t\r\n"
              "\"\"\"quoted\"\", plain\"\t01.05.2024 9:00:00\t\t\t\t\"две\nстроки\"\r\n");
    // Totals and measurements are separate texts here, each with its own headings, whereas the CSV
    // holds both tables with an empty line between. The running measurement again adds no row to
    // the totals.
    EXPECT_EQ(
        journal::totalsTabSeparated(journal::totalsOf(measurements)),
        "Процедура\tИзмерений\tВсего\tВсего, с\tСреднее\tСреднее, с\tКратчайшее\tКратчайшее, с\t"
        "Самое долгое\tСамое долгое, с\r\n"
        "\"tab\there\"\t1\t0:00:05\t5\t0:00:05\t5\t0:00:05\t5\t0:00:05\t5\r\n");
}

} // namespace
