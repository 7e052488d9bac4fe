// Two writers' journals joined by lines against the journal both came from: each side's
// changes kept, both sides' lines where they changed the same ones (the other writer's
// first), and every byte as it was.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "journal/ConflictCopies.h"
#include "journal/JournalJoin.h"

namespace {

using journal::joinedByLines;
using namespace std::string_literals;

const std::string kBase = "Опыт начало: 01.05.2024 8:00:00\r\n"
                          "            Конец: 01.05.2024 8:01:00\r\n"
                          "            Всего веремни:  0:01:00\r\n";

TEST(JournalJoin, KeepsEachSidesChangesAndBothWhereTheyMeetTheOtherWritersFirst) {
    const std::string north = "North начало: 01.05.2024 9:00:00\r\n"
                              "            Конец: 01.05.2024 9:05:00\r\n"
                              "            Всего веремни:  0:05:00\r\n";
    const std::string southStart = "South начало: 01.05.2024 9:01:00\r\n";
    const struct {
        const char* what;
        std::string base, theirs, ours, joined;
    } cases[] = {
        {"both measured after the same journal: theirs, then the window's open start", kBase, kBase + north,
         kBase + southStart, kBase + north + southStart},
        {"two measurements of the same length keep a total line each", kBase,
         kBase + "A начало: 1\r\n            Конец: 2\r\n            Всего веремни:  0:05:00\r\n",
         kBase + "B начало: 3\r\n            Конец: 4\r\n            Всего веремни:  0:05:00\r\n",
         kBase + "A начало: 1\r\n            Конец: 2\r\n            Всего веремни:  0:05:00\r\n" +
             "B начало: 3\r\n            Конец: 4\r\n            Всего веремни:  0:05:00\r\n"},
        {"only they changed", kBase, kBase + north, kBase, kBase + north},
        {"a change and an insertion next to it, between lines all three share", "h\nm\nt\n", "h\nM1\nt\n",
         "h\nm\nx\nt\n", "h\nM1\nm\nx\nt\n"},
        {"changes far apart, each taken", "1\n2\n3\n4\n5\n6\n", "1\nx\n3\n4\n5\n6\n", "1\n2\n3\n4\ny\n6\n",
         "1\nx\n3\n4\ny\n6\n"},
        {"only the window changed", kBase, kBase, kBase + southStart, kBase + southStart},
        {"the same change on both sides, once", kBase, kBase + north, kBase + north, kBase + north},
        {"a line they deleted, the window's end added", "a\r\nb\r\nc\r\n", "a\r\nc\r\n", "a\r\nb\r\nc\r\nd\r\n",
         "a\r\nc\r\nd\r\n"},
        {"a note typed in the middle, a measurement at the end", "a\r\nb\r\nc\r\nd\r\ne\r\n",
         "a\r\nnote\r\nb\r\nc\r\nd\r\ne\r\n", "a\r\nb\r\nc\r\nd\r\ne\r\n" + southStart,
         "a\r\nnote\r\nb\r\nc\r\nd\r\ne\r\n" + southStart},
        {"no journal in common", "", north, southStart, north + southStart},
        {"the window's last line still being typed", "x\r\n", "x\r\nfile\r\n", "x\r\ntyping",
         "x\r\nfile\r\ntyping"},
        // A line of theirs left without a break gets one before a line of the window's, as an
        // append gives it: two lines never run into one.
        {"their last line without a break", "x\n", "x\nfile", "x\nmine\n", "x\nfile\r\nmine\n"},
        {"lone LF and lone CR breaks as they were", "a\nb\rc\r\n", "a\nb\rc\r\nthey\n", "a\nb\rc\r\nwe\r",
         "a\nb\rc\r\nthey\nwe\r"},
        {"NUL, invalid UTF-8 and a byte-order mark", "\xEF\xBB\xBF" "a\0b\n\0"s, "\xEF\xBB\xBF" "a\0b\n\0\n\xff\xfe\n"s,
         "\xEF\xBB\xBF" "a\0b\n\0\nours\x01\n"s, "\xEF\xBB\xBF" "a\0b\n\0\n\xff\xfe\nours\x01\n"s},
        {"a mark stays at the start, never amid the lines", "\xEF\xBB\xBF" "a\r\n", "\xEF\xBB\xBF" "b\r\n",
         "\xEF\xBB\xBF" "a\r\nc\r\n", "\xEF\xBB\xBF" "b\r\na\r\nc\r\n"},
        {"a mark they took away", "\xEF\xBB\xBF" "a\r\n", "a\r\nb\r\n", "\xEF\xBB\xBF" "a\r\n", "a\r\nb\r\n"},
        {"a mark the window put", "a\r\n", "a\r\nb\r\n", "\xEF\xBB\xBF" "a\r\n", "\xEF\xBB\xBF" "a\r\nb\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(joinedByLines(c.base, c.theirs, c.ours), c.joined) << c.what;
    }
}

// Where one side did nothing, the join is the other side byte for byte, whatever its bytes:
// the escapes the join writes its sides in never leak, even into a journal that holds them.
TEST(JournalJoin, OneSideUnchangedGivesTheOtherByteForByte) {
    const std::vector<std::string> journals{
        "", "\r\n", "no break", "\xEF\xBB\xBF", "\0"s, "\0\0\n\0"s, "\x01",
        "\x01" "E\n", "\x01" "0\x01" "1\x01", "a\rb\rc", "\n\n\n", "\xff\xfe\xfd\r\n\xc3", kBase, kBase + "tail"};
    for (const std::string& base : journals) {
        for (const std::string& changed : journals) {
            EXPECT_EQ(joinedByLines(base, changed, base), changed) << "theirs changed, from " << base;
            EXPECT_EQ(joinedByLines(base, base, changed), changed) << "ours changed, from " << base;
        }
    }
    // And journals of a few lines in every order, where lines all three share at the start
    // and the end are many.
    std::mt19937 random(20270104);
    const std::string pieces[] = {"a\n", "b\n", "a", "\r\n", "x\r", "\xEF\xBB\xBF", "\0\n"s};
    const auto journalOf = [&](int lines) {
        std::string journal;
        for (int i = 0; i < lines; ++i) {
            journal += pieces[random() % std::size(pieces)];
        }
        return journal;
    };
    for (int i = 0; i < 2000; ++i) {
        const std::string base = journalOf(static_cast<int>(random() % 8));
        const std::string changed = journalOf(static_cast<int>(random() % 3)) + base + journalOf(static_cast<int>(random() % 3));
        EXPECT_EQ(joinedByLines(base, changed, base), changed) << "theirs changed, from " << base;
        EXPECT_EQ(joinedByLines(base, base, changed), changed) << "ours changed, from " << base;
    }
}

} // namespace

namespace {

// The names the common sync engines give research.txt's conflict copies, and names alike that
// are no conflict copy of it.
TEST(ConflictCopies, AreKnownByTheNamesSyncEnginesGiveThem) {
    const struct {
        const char* name;
        bool copy;
    } cases[] = {
        {"research.sync-conflict-20270103-093200-ABCDEFG.txt", true},
        {"research (conflicted copy 2027-01-03 093200).txt", true},
        {"research (conflicted copy 2027-01-03 093200) (1).txt", true},
        {"research (Anna's conflicted copy 2027-01-03).txt", true},
        {"research (Анна's conflicted copy 2027-01-03).txt", true},
        {"research.txt", false},
        {"research (1).txt", false},
        {"notes.sync-conflict-20270103-093200-ABCDEFG.txt", false},
        {"research.sync-conflict-20270103-093200-ABCDEFG.txt.tmp", false},
        {"research.sync-conflict-2027013-093200-ABCDEFG.txt", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(journal::isConflictCopyName(c.name), c.copy) << c.name;
    }
}

TEST(ConflictCopies, TheirCommonBeginningIsWholeLines) {
    EXPECT_EQ(journal::commonBeginning("a\r\nb\r\nc", "a\r\nb\r\nd\r\n"), "a\r\nb\r\n");
    EXPECT_EQ(journal::commonBeginning("ab", "ac"), "");
    EXPECT_EQ(journal::commonBeginning("a\nb\n", "a\nb\n"), "a\nb\n");
    EXPECT_EQ(journal::commonBeginning("", "a\n"), "");
}

// The caret's line through a change another writer made: it stays on its own text.
TEST(JournalJoin, ALineIsFoundWhereTheChangeMovedIt) {
    const std::string mine = "yesterday\r\nAlpha начало: 1\r\nправка";
    const std::string joined = "yesterday\r\nAlpha начало: 1\r\nДругой начало: 2\r\n            Конец: 3\r\nправка";
    struct Case {
        const char* what;
        std::string before, after;
        std::size_t line, expected;
    } cases[] = {
        {"above the change", mine, joined, 1, 1},
        {"below lines another writer put above it", mine, joined, 2, 4},
        {"lines added at the top", "a\nb\nc\n", "x\ny\na\nb\nc\n", 1, 3},
        {"lines taken away above it", "a\nb\nc\nd\n", "a\nd\n", 3, 1},
        {"its own line changed", "a\nb\nc\n", "a\nB\nc\n", 1, 1},
        {"its own line taken away: where the change begins", "a\nb\nc\n", "a\nc\n", 1, 1},
        {"the end of the journal stays its end", "a\nb\n", "a\nb\nc\n", 2, 3},
        {"nothing changed", "a\nb\n", "a\nb\n", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(journal::lineAfterChange(c.before, c.after, c.line), c.expected);
    }
}

// A copy whose writer mended an early line, and a window that added a measurement to the same
// journal: from their common beginning the two would be joined as two journals, one after the
// other; from the earlier version both came from, as the two changes they made.
TEST(ConflictCopies, TheirBaseIsTheEarlierVersionBothCameFrom) {
    const std::string parted = "yesterday\r\nAlpha начало: 1\r\nAlpha Конец: 2\r\nBeta начало: 3\r\nBeta Конец: 4\r\n";
    std::string copy = parted;
    copy.replace(copy.find("Alpha"), 5, "Alfa");
    const std::string shown = parted + "West начало: 5\r\n";
    const std::string far = "другой журнал\r\n";
    struct Case {
        const char* what;
        std::vector<std::string> earlier;
        std::string base;
    } cases[] = {
        {"no earlier versions", {}, "yesterday\r\n"},
        {"the version they parted from, among others", {far, parted, shown + "more\r\n"}, parted},
        // Joined from a side itself, the other's lines would read as taken away.
        {"versions the same as a side", {shown, copy}, "yesterday\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(journal::baseOfCopy(copy, shown, c.earlier), c.base);
    }
    EXPECT_EQ(journal::joinedByLines(parted, copy, shown),
              "yesterday\r\nAlfa начало: 1\r\nAlpha Конец: 2\r\nBeta начало: 3\r\nBeta Конец: 4\r\nWest начало: 5\r\n");
}

} // namespace
