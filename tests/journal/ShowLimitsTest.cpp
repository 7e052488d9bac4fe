#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "journal/ShowLimits.h"

namespace {

struct ShapeCase {
    const char* name;
    std::string bytes;
    std::size_t lines;
    std::size_t longestLine;
    std::size_t loneBreaks;
};

// Lines as the memo makes them: CR LF, LF and CR each end one; the last line may be empty.
TEST(ShowLimitsTest, ShapeCountsLinesAsTheMemoShowsThem) {
    const ShapeCase cases[] = {
        {"empty", "", 1, 0, 0},
        {"one line", "abc", 1, 3, 0},
        {"CR LF", "ab\r\nc\r\n", 3, 2, 0},
        {"mixed breaks", "a\nbcd\re\r\n", 4, 3, 2},
        {"CR then LF apart", "\r\r\n\n", 4, 0, 2},
        {"a long last line", "a\r\n" + std::string(10, 'x'), 2, 10, 0},
        {"NUL and invalid bytes are characters", std::string("\0\xff\x80", 3), 1, 3, 0},
    };
    for (const ShapeCase& c : cases) {
        const journal::JournalShape shape = journal::shapeOf(c.bytes);
        EXPECT_EQ(shape.lines, c.lines) << c.name;
        EXPECT_EQ(shape.longestLine, c.longestLine) << c.name;
        EXPECT_EQ(shape.loneBreaks, c.loneBreaks) << c.name;
    }
}

std::string repeated(const std::string& piece, std::size_t size) {
    std::string text;
    while (text.size() < size) {
        text += piece;
    }
    return text;
}

// The recorder's lines, as a journal is kept.
std::string cleanJournal(std::size_t size, const std::string& lineBreak = "\r\n") {
    return repeated("Опыт номер 17 начало: 23.03.2011 9:05:07" + lineBreak + "            Конец: 23.03.2011 9:07:49" +
                        lineBreak + "            Всего веремни:  0:02:42" + lineBreak,
                    size);
}

constexpr std::size_t kMegabyte = std::size_t{1} << 20;

struct RefusalCase {
    const char* name;
    std::string bytes;
    std::optional<journal::ShowRefusal::Reason> refused;
};

// Journals of the recorder's lines are shown at any size and with either break; what costs
// far more than a journal of its size is refused, unless it is short enough to show anyway.
TEST(ShowLimitsTest, RefusesWhatWouldTakeFarLongerThanAJournalOfItsSize) {
    using Reason = journal::ShowRefusal::Reason;
    const journal::ShowLimits limits{64, 2, kMegabyte};
    const RefusalCase cases[] = {
        {"a clean journal", cleanJournal(8 * kMegabyte), std::nullopt},
        {"a clean journal with LF breaks", cleanJournal(8 * kMegabyte, "\n"), std::nullopt},
        {"empty lines a clean megabyte would have", repeated("\r\n", 2 * 21'000), std::nullopt},
        {"millions of empty lines", repeated("\r\n", 2 * 3'000'000), Reason::ManyLines},
        {"millions of lone breaks", repeated("\n", 1'000'000), Reason::ManyLines},
        {"eight megabytes of lines of 8 bytes", repeated("xxxxxxxx\r\n", 8 * kMegabyte), Reason::ManyLines},
        {"the longest line shown", std::string(64, 'x') + "\r\n", std::nullopt},
        {"a line too long", std::string(65, 'x'), Reason::LongLine},
    };
    for (const RefusalCase& c : cases) {
        const std::optional<journal::ShowRefusal> refusal = journal::refusalOf(c.bytes, limits);
        ASSERT_EQ(refusal.has_value(), c.refused.has_value()) << c.name;
        if (refusal) {
            EXPECT_EQ(refusal->reason, *c.refused) << c.name;
        }
    }
}

// The refusal says what it found and what is shown: the line's bytes, or the journal's lines
// and the most shown in a journal of its size, which itself is shown.
TEST(ShowLimitsTest, ARefusalNamesWhatItFoundAndWhatIsShown) {
    const std::optional<journal::ShowRefusal> line =
        journal::refusalOf(std::string(70, 'x') + "\r\n", journal::ShowLimits{64, 2, kMegabyte});
    ASSERT_TRUE(line);
    EXPECT_EQ(line->found, 70u);
    EXPECT_EQ(line->allowed, 64u);

    const journal::ShowLimits limits{4 * kMegabyte, 2, kMegabyte};
    const std::size_t size = 2 * 1'000'000;
    const std::optional<journal::ShowRefusal> lines = journal::refusalOf(repeated("\r\n", size), limits);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->found, 1'000'001u);
    ASSERT_LT(lines->allowed, lines->found);
    // Of the same size: the breaks of the lines allowed, the rest one long last line.
    const auto ofLines = [&](std::size_t count) {
        const std::string breaks = repeated("\r\n", 2 * (count - 1));
        return breaks + std::string(size - breaks.size(), 'x');
    };
    EXPECT_FALSE(journal::refusalOf(ofLines(lines->allowed), limits));
    EXPECT_TRUE(journal::refusalOf(ofLines(lines->allowed + 1), limits));
}

} // namespace
