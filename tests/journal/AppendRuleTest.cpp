/*
 * Pins down, byte for byte, how journal text is extended, split and joined. Tables of input and
 * expected output drive appendLine on an InMemoryJournal, and splitLines and joinedJournals on
 * plain strings. They share one rule: CRLF, a lone LF and a lone CR all end a line, and breaks
 * already in the text keep their bytes, while a break that has to be added is CRLF.
 */
#include <gtest/gtest.h>

#include "journal/Journal.h"

using journal::InMemoryJournal;
using journal::LineBreak;

namespace {

struct AppendCase {
    // Becomes the end of the test's name, so it may hold just letters and digits and must differ
    // from the other cases.
    const char* name;
    std::string before;
    std::string line;
    std::string after;
};

// A failure names its case instead of dumping the struct's bytes.
void PrintTo(const AppendCase& c, std::ostream* out) { *out << c.name; }

class AppendRule : public testing::TestWithParam<AppendCase> {};

TEST_P(AppendRule, PutsTheLineOnALineOfItsOwnAndChangesNothingBefore) {
    const AppendCase& c = GetParam();
    InMemoryJournal journal{c.before};
    journal::appendLine(journal, c.line);
    EXPECT_EQ(journal.text(), c.after);
}

// A break is added in front only where the text does not end in one, so "typed by hand" gains CRLF
// while "a\n" stays as it is. Inside the new line each CR or LF byte becomes one space, which is
// why "one\r\ntwo" shows two. The odd bytes include a NUL, so those strings need an explicit
// length.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppendRule,
    testing::Values(
        AppendCase{"Empty", "", "line", "line\r\n"},
        AppendCase{"Terminated", "a\r\n", "line", "a\r\nline\r\n"},
        AppendCase{"Unterminated", "typed by hand", "line", "typed by hand\r\nline\r\n"},
        AppendCase{"EndsWithBareLf", "a\n", "line", "a\nline\r\n"},
        AppendCase{"EndsWithBareCr", "a\r", "line", "a\rline\r\n"},
        AppendCase{"OnlyABreak", "\r\n", "line", "\r\nline\r\n"},
        AppendCase{"EmptyLine", "a\r\n", "", "a\r\n\r\n"},
        AppendCase{"BreaksInsideTheLineAreFlattened", "", "one\r\ntwo\nthree\rfour",
                   "one  two three four\r\n"},
        AppendCase{"OddBytesKept", std::string("\xff\0x", 3), "\xd0\x9e",
                   std::string("\xff\0x\r\n\xd0\x9e\r\n", 9)}),
    [](const auto& info) { return std::string(info.param.name); });

struct SplitCase {
    std::string bytes;
    std::vector<std::pair<std::string, LineBreak>> lines;
};

TEST(SplitLines, EveryBreakKindAndTheLastLine) {
    // There is one more line than there are breaks, so empty text still gives one empty line. In
    // "\r\r\n\n\r" the first CR stands alone because another CR follows it, the second pairs with
    // its LF, and the result is CR, CRLF, LF, CR and an empty last line.
    const std::vector<SplitCase> cases{
        {"", {{"", LineBreak::None}}},
        {"a", {{"a", LineBreak::None}}},
        {"a\r\n", {{"a", LineBreak::CrLf}, {"", LineBreak::None}}},
        {"a\nb\rc\r\nd", {{"a", LineBreak::Lf}, {"b", LineBreak::Cr}, {"c", LineBreak::CrLf}, {"d", LineBreak::None}}},
        {"\r\r\n\n\r", {{"", LineBreak::Cr}, {"", LineBreak::CrLf}, {"", LineBreak::Lf}, {"", LineBreak::Cr}, {"", LineBreak::None}}},
        {"\n\r", {{"", LineBreak::Lf}, {"", LineBreak::Cr}, {"", LineBreak::None}}},
    };
    for (const SplitCase& c : cases) {
        const auto lines = journal::splitLines(c.bytes);
        std::vector<std::pair<std::string, LineBreak>> got;
        std::string rejoined;
        for (const auto& line : lines) {
            got.emplace_back(std::string(line.text), line.lineBreak);
            rejoined += std::string(line.text) + std::string(journal::lineBreakBytes(line.lineBreak));
        }
        EXPECT_EQ(got, c.lines) << testing::PrintToString(c.bytes);
        // Texts and breaks put back together must give the input, so splitting loses no byte.
        EXPECT_EQ(rejoined, c.bytes);
    }
}

TEST(SplitLines, ManyBareCrsStayLinear) {
    // A file of bare CRs must not rescan the rest of the text for every line.
    const std::string bytes(2'000'000, '\r');
    // Two million breaks give 2,000,001 lines; looking through the remainder for each would take
    // about 2,000,000² / 2, or two trillion, steps.
    EXPECT_EQ(journal::splitLines(bytes).size(), bytes.size() + 1);
}

} // namespace

// The forgotten load mended: yesterday's journal, then today's, byte for byte.
TEST(JoinedJournals, EarlierFirstOnALineOfItsOwnAndNothingDoubled) {
    const std::string mark(journal::kByteOrderMark);
    struct Case {
        const char* what;
        std::string earlier;
        std::string shown;
        std::string joined;
    };
    // A break goes between the two only if the earlier text lacks one and the shown text is not
    // empty. A shown journal that already begins with the earlier one comes back unchanged, and
    // its byte order mark is left out of that comparison. When two marked journals are joined, the
    // second mark is dropped, as it would otherwise end up in the middle of the text.
    const std::vector<Case> cases{
        {"ending in a break", "yesterday\r\n", "today\r\n", "yesterday\r\ntoday\r\n"},
        {"without a final break", "yesterday", "today\r\n", "yesterday\r\ntoday\r\n"},
        {"ending in a lone LF", "yesterday\n", "today", "yesterday\ntoday"},
        {"the journal shown begins with it", "yesterday\r\n", "yesterday\r\ntoday\r\n", "yesterday\r\ntoday\r\n"},
        {"an empty journal shown", "yesterday", "", "yesterday"},
        {"an empty version", "", "today\r\n", "today\r\n"},
        {"the shown journal's mark goes", mark + "yesterday\r\n", mark + "today\r\n", mark + "yesterday\r\ntoday\r\n"},
        {"nor taken for a difference", "yesterday\r\n", mark + "yesterday\r\ntoday", mark + "yesterday\r\ntoday"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(journal::joinedJournals(c.earlier, c.shown), c.joined) << c.what;
    }
}
