/*
 * Checks how a journal's bytes are measured, in lines and in the longest line, and that a journal
 * past either limit is refused with a message giving the file name, the measured figure and the
 * limit. The second test passes tiny limits, so a few bytes are enough to cross them.
 */
#include <gtest/gtest.h>

#include <string>

#include "journal/JournalFile.h"
#include "journal/ShowLimits.h"

namespace {

struct ShapeCase {
    const char* name;
    std::string bytes;
    std::size_t lines;
    std::size_t longestLine;
};

// Lines as the memo makes them: CR LF, LF and CR each end one; the last line may be empty.
TEST(ShowLimitsTest, ShapeCountsLinesAsTheMemoShowsThem) {
    const ShapeCase cases[] = {
        {"empty", "", 1, 0},
        {"one line", "abc", 1, 3},
        {"CR LF", "ab\r\nc\r\n", 3, 2},
        {"mixed breaks", "a\nbcd\re\r\n", 4, 3},
        {"CR then LF apart", "\r\r\n\n", 4, 0},
        {"a long last line", "a\r\n" + std::string(10, 'x'), 2, 10},
        {"NUL and invalid bytes are characters", std::string("\0\xff\x80", 3), 1, 3},
    };
    for (const ShapeCase& c : cases) {
        const journal::JournalShape shape = journal::shapeOf(c.bytes);
        EXPECT_EQ(shape.lines, c.lines) << c.name;
        EXPECT_EQ(shape.longestLine, c.longestLine) << c.name;
    }
}

TEST(ShowLimitsTest, RefusesWhatIsPastTheLimitsAndSaysWhy) {
    // At most 3 lines of at most 4 bytes. The text accepted next sits on both limits: two lines of
    // 4 bytes and the empty third line after the last break.
    const journal::ShowLimits limits{3, 4};
    EXPECT_NO_THROW(journal::checkShowable("abcd\r\nefgh\r\n", "research.txt", limits));
    const auto message = [&](const std::string& bytes) {
        try {
            journal::checkShowable(bytes, "research.txt", limits);
        } catch (const journal::JournalFileError& e) {
            return std::string(e.what());
        }
        // Reached when nothing was thrown, so a journal that was accepted fails the comparison
        // with a readable text.
        return std::string("(shown)");
    };
    EXPECT_EQ(message("abcde"),
              "Journal \"research.txt\" cannot be shown: it has a line of 5 bytes (at most 4 are shown)");
    EXPECT_EQ(message("\n\n\n"), "Journal \"research.txt\" cannot be shown: it has 4 lines (at most 3 are shown)");
}

} // namespace
