#include <gtest/gtest.h>

#include "TestSupport.h"
#include "journal/Measurements.h"
#include "journal/Recorder.h"

#include <stdexcept>

using journal::InMemoryJournal;
using journal::MeasurementStart;
using journal::RegionalSettings;
using testsupport::FixedClock;

namespace {

RegionalSettings russianSettings() {
    RegionalSettings settings;
    settings.shortDatePattern = "dd.MM.yyyy";
    settings.dateSeparator = ".";
    return settings;
}

struct Recorder : testing::Test {
    FixedClock clock;
    RegionalSettings settings = russianSettings();
    InMemoryJournal journal;
    // What the journal's keeper holds beside it: the measurement running.
    journal::RecorderState running;
    std::string caption{"Start"};

    void startAt(std::string_view name, const journal::ClockReading& at) {
        const MeasurementStart started = journal::measurementStarting(name, at, settings);
        journal::appendStart(journal, started);
        running = started;
    }
    void stopAt(const journal::ClockReading& at) {
        journal::appendEnd(journal, *running, at, settings);
        running.reset();
    }
    // A press of the button, now: "Start" starts a measurement, anything else ends it.
    void click(std::string_view name = "") {
        if (caption == journal::kStartCaption) {
            startAt(name, clock.now());
        } else {
            stopAt(clock.now());
        }
        caption = journal::captionFor(running);
    }
    const MeasurementStart& start() const { return *running; }
};

TEST_F(Recorder, OneMeasurementWritesTheThreeLinesByteForByte) {
    clock.set(2011, 3, 23, 9, 5, 7, 120);
    click("Опыт 1");
    EXPECT_EQ(caption, "Stop");
    EXPECT_EQ(journal.text(), "Опыт 1 начало: 23.03.2011 9:05:07\r\n");
    EXPECT_EQ(start().StartDate, 40625.0);
    EXPECT_EQ(start().StartTime, journal::clockTimeValue({9, 5, 7, 120}));

    clock.set(2011, 3, 23, 9, 7, 49, 500);
    click("the name may change meanwhile");
    EXPECT_EQ(caption, "Start");
    EXPECT_EQ(journal.text(),
              "\xd0\x9e\xd0\xbf\xd1\x8b\xd1\x82 1 \xd0\xbd\xd0\xb0\xd1\x87\xd0\xb0\xd0\xbb\xd0\xbe: "
              "23.03.2011 9:05:07\r\n"
              "            \xd0\x9a\xd0\xbe\xd0\xbd\xd0\xb5\xd1\x86: 23.03.2011 9:07:49\r\n"
              "            \xd0\x92\xd1\x81\xd0\xb5\xd0\xb3\xd0\xbe "
              "\xd0\xb2\xd0\xb5\xd1\x80\xd0\xb5\xd0\xbc\xd0\xbd\xd0\xb8:  0:02:42\r\n");
    EXPECT_FALSE(running);
}

// The total is the real time between the two stamps as printed: subtracting the printed
// times gives it, whatever fractions of a second lie under them.
TEST_F(Recorder, TotalIsTheRealTimeBetweenThePrintedStamps) {
    struct Case {
        std::array<unsigned, 4> from; // day, hour, minute, second+ms folded below
        unsigned fromMs;
        std::array<unsigned, 4> to;
        unsigned toMs;
        std::string total;
    };
    const std::vector<Case> cases{
        {{1, 9, 0, 0}, 0, {1, 9, 0, 0}, 300, "0:00:00"},
        {{1, 9, 0, 0}, 0, {1, 9, 0, 59}, 999, "0:00:59"},
        {{1, 23, 0, 0}, 0, {2, 1, 0, 0}, 0, "2:00:00"},   // across midnight
        {{1, 12, 0, 0}, 0, {2, 14, 0, 0}, 0, "26:00:00"}, // over a day
        {{1, 23, 59, 59}, 999, {2, 0, 0, 0}, 0, "0:00:01"},
        {{1, 18, 38, 14}, 900, {1, 18, 39, 43}, 100, "0:01:29"}, // 88.2 s between 14 and 43
        {{1, 23, 59, 58}, 700, {2, 0, 0, 4}, 200, "0:00:06"},
        {{1, 9, 0, 0}, 999, {4, 9, 0, 1}, 0, "72:00:01"}, // over several days
    };
    for (const Case& c : cases) {
        journal = InMemoryJournal{};
        clock.set(2024, 5, c.from[0], c.from[1], c.from[2], c.from[3], c.fromMs);
        click("x");
        clock.set(2024, 5, c.to[0], c.to[1], c.to[2], c.to[3], c.toMs);
        click();
        const std::string text = journal.text();
        const std::string expectedEnd = std::string(journal::kTotalWords) + c.total + "\r\n";
        ASSERT_GE(text.size(), expectedEnd.size());
        EXPECT_EQ(text.substr(text.size() - expectedEnd.size()), expectedEnd) << c.total;
    }
}

// Across a change to summer time the wall clock jumps an hour; the total is the real time.
TEST_F(Recorder, TotalAcrossAClockChangeIsTheRealTime) {
    clock.set(2024, 3, 31, 1, 30, 0);
    click("x");
    const journal::Instant started = clock.reading.instant;
    clock.set(2024, 3, 31, 3, 30, 0);
    clock.reading.instant = started + std::chrono::hours(1);
    click();
    EXPECT_EQ(journal.text(), "x начало: 31.03.2024 1:30:00\r\n"
                              "            Конец: 31.03.2024 3:30:00\r\n"
                              "            Всего веремни:  1:00:00\r\n");
}

// A forgotten Start or Stop put right: the lines carry the moment given, the total the real
// time between the moments; what cannot be is refused with its reason.
TEST_F(Recorder, StartAndStopAtAGivenMoment) {
    using journal::Correction;
    const auto at = [](unsigned day, unsigned hour, unsigned minute, unsigned second, unsigned ms = 0) {
        FixedClock c;
        c.set(2026, 12, day, hour, minute, second, ms);
        return c.reading;
    };
    const journal::ClockReading now = at(30, 9, 10, 0, 500);
    struct Case {
        const char* what;
        journal::ClockReading start;
        journal::ClockReading end;
        Correction startVerdict;
        Correction endVerdict;
    };
    const std::vector<Case> cases{
        {"ten minutes ago to now", at(30, 9, 0, 0), now, Correction::Taken, Correction::Taken},
        {"the same second as now", at(30, 9, 10, 0, 900), at(30, 9, 10, 0, 100), Correction::Taken, Correction::Taken},
        {"a start in the future", at(30, 9, 10, 1), now, Correction::StartInTheFuture, Correction::Taken},
        {"an end in the future", at(30, 9, 0, 0), at(30, 9, 11, 0), Correction::Taken, Correction::EndInTheFuture},
        {"an end before its start", at(30, 9, 0, 0), at(30, 8, 59, 59), Correction::Taken, Correction::EndBeforeStart},
        {"over midnight, yesterday's start", at(29, 22, 0, 0), at(30, 1, 0, 0), Correction::Taken, Correction::Taken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(journal::checkStartAt(c.start, now), c.startVerdict);
        if (c.startVerdict != Correction::Taken) {
            continue;
        }
        journal = InMemoryJournal{};
        startAt("Отстаивание", c.start);
        EXPECT_EQ(journal::procedureNameOf(start()), "Отстаивание");
        EXPECT_EQ(start().StartInstant, c.start.instant);
        EXPECT_EQ(journal::elapsed(running, now), journal::elapsedOnStamps(c.start.instant, now.instant));
        EXPECT_EQ(journal::checkStopAt(running, c.end, now), c.endVerdict);
        if (c.endVerdict != Correction::Taken) {
            continue;
        }
        stopAt(c.end);
        const auto seconds = journal::elapsedOnStamps(c.start.instant, c.end.instant).count();
        const std::string text = journal.text();
        EXPECT_NE(text.find(std::string(journal::kEndWords) + journal::dateText(journal::clockDateValue(c.end.date), settings) +
                            " " + journal::timeText(journal::clockTimeValue(c.end.time), settings) + "\r\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find(std::string(journal::kTotalWords) + journal::durationText(seconds * 1000, settings)),
                  std::string::npos)
            << text;
    }
}

// A measurement started by a clock two hours ahead (put back since, or another computer's)
// cannot stop now without a negative total: the end is to be given, anything from its start
// on is taken, and its total is the difference of its stamps.
TEST_F(Recorder, AClockPutBackLeavesTheEndToBeGiven) {
    using journal::Correction;
    clock.set(2026, 12, 30, 11, 9, 16);
    startAt("Отстаивание", clock.reading);
    clock.set(2026, 12, 30, 9, 10, 0);
    EXPECT_TRUE(journal::clockBeforeStart(running, clock.reading));
    EXPECT_EQ(journal::elapsed(running, clock.reading).count(), -(1 * 3600 + 59 * 60 + 16));
    EXPECT_EQ(journal::checkStopAt(running, clock.reading, clock.reading), Correction::EndBeforeStart);
    FixedClock end;
    end.set(2026, 12, 30, 11, 20, 0);
    EXPECT_EQ(journal::checkStopAt(running, end.reading, clock.reading), Correction::Taken);
    stopAt(end.reading);
    EXPECT_EQ(journal.text(), "Отстаивание начало: 30.12.2026 11:09:16\r\n"
                              "            Конец: 30.12.2026 11:20:00\r\n"
                              "            Всего веремни:  0:10:44\r\n");
    // Idle, or the same second as the start, is no clock put back.
    EXPECT_FALSE(journal::clockBeforeStart(running, clock.reading));
    startAt("", clock.reading);
    EXPECT_FALSE(journal::clockBeforeStart(running, clock.reading));
}

TEST_F(Recorder, ALongOrYesterdaysMeasurementIsOneLeftRunning) {
    struct Case {
        std::array<unsigned, 3> from; // day, hour, minute
        std::array<unsigned, 3> to;
        bool left;
    };
    const std::vector<Case> cases{
        {{30, 9, 0}, {30, 16, 59}, false},
        {{30, 9, 0}, {30, 17, 0}, true},  // eight hours
        {{29, 23, 50}, {30, 0, 10}, true}, // twenty minutes, but since yesterday
        {{30, 0, 0}, {30, 0, 0}, false},
    };
    for (const Case& c : cases) {
        clock.set(2026, 12, c.from[0], c.from[1], c.from[2], 0);
        startAt("", clock.reading);
        clock.set(2026, 12, c.to[0], c.to[1], c.to[2], 0);
        EXPECT_EQ(journal::runsLong(running, clock.reading), c.left) << c.to[0] << " " << c.to[1] << ":" << c.to[2];
    }
}

// A start line's name is all before its last start words: a name may hold them too.
TEST(RecorderName, IsWhatTheStartLineBeganWith) {
    MeasurementStart start;
    start.StartLine = "a начало: b начало: 01.05.2024 8:00:00";
    EXPECT_EQ(journal::procedureNameOf(start), "a начало: b");
    start.StartLine = " начало: 01.05.2024 8:00:00";
    EXPECT_EQ(journal::procedureNameOf(start), "");
    start.StartLine.clear(); // kept by an older version, without its line
    EXPECT_EQ(journal::procedureNameOf(start), "");
}

TEST_F(Recorder, EndLineCarriesTheDateOfTheStop) {
    clock.set(2024, 12, 31, 23, 0, 0);
    click("New year");
    clock.set(2025, 1, 1, 1, 0, 0);
    click();
    EXPECT_NE(journal.text().find("Конец: 01.01.2025 1:00:00\r\n"), std::string::npos);
}

TEST_F(Recorder, EmptyNameAndUnterminatedJournal) {
    journal = InMemoryJournal{"note typed without Enter"};
    clock.set(2024, 5, 1, 8, 0, 0);
    click("");
    EXPECT_EQ(journal.text(), "note typed without Enter\r\n начало: 01.05.2024 8:00:00\r\n");
    click();
    EXPECT_EQ(caption, "Start");
    EXPECT_EQ(journal::countFinishedMeasurements(journal.text()), 1u);
}

TEST_F(Recorder, SameNameTwiceGivesTwoGroups) {
    for (int i = 0; i < 2; ++i) {
        clock.set(2024, 5, 1, 8, 0, 0);
        click("same");
        clock.set(2024, 5, 1, 8, 0, 42);
        click();
    }
    const std::string group = "same начало: 01.05.2024 8:00:00\r\n"
                              "            Конец: 01.05.2024 8:00:42\r\n"
                              "            Всего веремни:  0:00:42\r\n";
    EXPECT_EQ(journal.text(), group + group);
}

TEST_F(Recorder, LeadingZeroSettingAppliesToEveryTime) {
    settings.leadingZeroInHours = true;
    clock.set(2024, 5, 1, 9, 5, 7);
    click("z");
    clock.set(2024, 5, 1, 9, 5, 49);
    click();
    EXPECT_EQ(journal.text(), "z начало: 01.05.2024 09:05:07\r\n"
                              "            Конец: 01.05.2024 09:05:49\r\n"
                              "            Всего веремни:  00:00:42\r\n");
}

TEST_F(Recorder, LongNamesAreTakenWholeUpToTheLimitAndRefusedWholeBeyondIt) {
    const std::string cyrillic = "\xd0\x96"; // two bytes, so a cut could also split a letter
    struct Case {
        const char* what;
        std::string name;
        bool taken;
    };
    const std::vector<Case> cases{
        {"past the line edit's old cap", std::string(40'000, 'n'), true},
        {"exactly the limit", std::string(journal::kLongestProcedureName, 'n'), true},
        {"one byte over", std::string(journal::kLongestProcedureName + 1, 'n'), false},
        {"a letter across the limit", std::string(journal::kLongestProcedureName - 1, 'n') + cyrillic, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        journal = InMemoryJournal{"kept\r\n"};
        running.reset();
        caption = "Start";
        clock.set(2024, 5, 1, 8, 0, 0);
        if (c.taken) {
            click(c.name);
            EXPECT_EQ(caption, "Stop");
            EXPECT_TRUE(journal.text() == "kept\r\n" + c.name + " начало: 01.05.2024 8:00:00\r\n");
            continue;
        }
        try {
            click(c.name);
            ADD_FAILURE() << "a name of " << c.name.size() << " bytes was taken";
        } catch (const std::length_error& e) {
            EXPECT_EQ(std::string(e.what()), "Название процедуры длиной " + std::to_string(c.name.size()) +
                                                 " байт, а название может быть не длиннее 1048576 байт (1 МиБ). "
                                                 "Измерение не начато, журнал не изменён.");
        }
        EXPECT_EQ(caption, "Start");
        EXPECT_EQ(journal.text(), "kept\r\n");
        EXPECT_FALSE(running);
    }
}

} // namespace

// A Stop whose start is no longer open in the journal shown (the line deleted by hand, or
// another journal loaded meanwhile) writes the start line again: never an end without its
// start, and the measurement is kept whole. One whose start is open writes only the end.
TEST_F(Recorder, StopWritesItsStartAgainWhenItIsNoLongerOpen) {
    clock.set(2024, 5, 1, 8, 0, 0);
    click("Опыт");
    const MeasurementStart measured = start();
    const std::string started = journal.text();
    journal.replaceText("notes only\r\n");
    clock.set(2024, 5, 1, 8, 0, 42);
    click();
    EXPECT_EQ(journal.text(), "notes only\r\n" + started +
                                  "            Конец: 01.05.2024 8:00:42\r\n"
                                  "            Всего веремни:  0:00:42\r\n");

    // Kept beside a recovery copy, the measurement comes back whole.
    std::string kept = journal::measurementText(measured);
    EXPECT_EQ(journal::parseMeasurement(kept), measured);
    // One kept by an older version has no line: made from its values, unnamed.
    kept.resize(kept.size() - measured.StartLine.size());
    running = journal::parseMeasurement(kept);
    ASSERT_TRUE(start().StartLine.empty());
    caption = "Stop";
    journal.replaceText("");
    click();
    EXPECT_EQ(journal.text(), " начало: 01.05.2024 8:00:00\r\n"
                              "            Конец: 01.05.2024 8:00:42\r\n"
                              "            Всего веремни:  0:00:42\r\n");
}

// The last measurement's openness read from the end, however the pieces cut the lines.
TEST(LastMeasurement, IsOpenWhenItsStartComesAfterTheLastEnd) {
    const std::string start = "Опыт начало: 1.1.24 9:00:00";
    const std::string end = "            Конец: 1.1.24 9:05:00";
    const std::string total = "            Всего веремни:  0:05:00";
    const struct {
        std::string bytes;
        bool open;
    } cases[] = {
        {"", false},
        {"notes\r\n", false},
        {start, true},
        {start + "\r\n", true},
        {start + "\r\nnote\r\nnote\n", true},
        {start + "\r\n" + end + "\r\n" + total + "\r\n", false},
        {start + "\r\n" + end + "\r\n" + total + "\r\n" + start + "\r\n", true},
        {end + "\r\n" + total + "\r\n", false},
        {"x начало: y\r" + end + "\rnote", false},      // bare CR breaks count
        {"  " + end + "\r\n", false},                    // not at the line's start: no end line
        {"a name with  начало:  in it начало: 1\r\n", true},
        {"\xEF\xBB\xBF" + start + "\r\n", true},
        // A total without its end closes the start, as the totals read it; so do end and
        // total lines that hold the start words too.
        {start + "\r\n" + total + "\r\n", false},
        {start + "\r\n" + end + " начало: 1\r\n", false},
        {start + "\r\n" + total + " начало: 1\r\n", false},
    };
    for (const auto& c : cases) {
        // Whole, and cut into pieces at every place: one through the start words, one through a break.
        for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            journal::JournalSnapshot pieces;
            pieces.pieces.push_back(std::make_shared<const std::string>(c.bytes.substr(0, cut)));
            for (std::size_t i = cut; i < c.bytes.size(); i += 3) {
                pieces.pieces.push_back(std::make_shared<const std::string>(c.bytes.substr(i, 3)));
            }
            EXPECT_EQ(journal::lastMeasurementIsOpen(pieces), c.open) << c.bytes << " cut at " << cut;
        }
    }
}

// A Stop ends its own measurement: below its start line only where that is the journal's open
// start, by name and stamp; under any other open start, or none, it writes its start again,
// so that its total is always the difference of its own printed stamps.
TEST_F(Recorder, StopGoesUnderItsOwnStartLineAndNoOther) {
    const std::string own = "Beta начало: 01.05.2024 8:00:00";
    const std::string end = "            Конец: 01.05.2024 8:00:21\r\n"
                            "            Всего веремни:  0:00:21\r\n";
    const struct {
        const char* what;
        std::string journal;
        bool writesStartAgain;
    } cases[] = {
        {"its own start at the end", own + "\r\n", false},
        {"its own start, then notes", own + "\r\nnote\r\n\r\n", false},
        {"its own start with a note after the stamp", own + " осадок\r\n", false},
        {"its own start without a break", own, false},
        {"its own start after a byte-order mark", "\xEF\xBB\xBF" + own + "\r\n", false},
        {"another procedure's open start", "Alpha начало: 01.05.2024 8:00:00\r\n", true},
        {"its name at another moment", "Beta начало: 01.05.2024 7:59:00\r\n", true},
        {"its stamp run on into other digits", own + "5\r\n", true},
        {"nothing open", "notes\r\n", true},
        {"its own start, closed", own + "\r\n" + end, true},
        {"empty", "", true},
    };
    for (const auto& c : cases) {
        clock.set(2024, 5, 1, 8, 0, 0);
        const MeasurementStart restored = journal::measurementStarting("Beta", clock.now(), settings);
        journal.replaceText(c.journal);
        clock.set(2024, 5, 1, 8, 0, 21);
        journal::appendEnd(journal, restored, clock.now(), settings);
        const std::string base = c.journal.empty() || journal::endsWithLineBreak(c.journal) ? c.journal : c.journal + "\r\n";
        EXPECT_EQ(journal.text(), base + (c.writesStartAgain ? own + "\r\n" : "") + end) << c.what;
    }
}
