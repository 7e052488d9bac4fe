/*
 * Checks which procedure names are drawn from raw journal text, and in what order. Small builders
 * assemble start lines and end-and-total pairs from the recorder's own words, and a table pairs
 * each resulting text with the names expected from procedureNames.
 */
#include "journal/ProcedureNames.h"

#include "journal/Recorder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Each start carries the same stamp, so the expected order can only come from position in the
// text, not from time.
std::string start(std::string_view name) {
    return std::string(name) + std::string(journal::kStartWords) + "01.05.2024 8:00:00\r\n";
}
std::string stop() {
    return std::string(journal::kEndWords) + "01.05.2024 8:00:05\r\n" +
           std::string(journal::kTotalWords) + "0:00:05\r\n";
}

TEST(ProcedureNames, OfferedOnceEachMostRecentlyStartedFirst) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string_view> expected;
    };
    // Repeats collapse to their last start: A, B, A, B, A gives A, then B. The three rejected
    // names are a byte UTF-8 never uses, a two-byte letter cut short, and an encoded surrogate. A
    // name may itself hold the start words, since the last occurrence ends it.
    const std::vector<Case> cases{
        {"no measurements", "план на день\r\n" + stop(), {}},
        {"the latest start first, whether finished, running or abandoned",
         start("A") + stop() + start("B") + start("C") + stop() + start("D"),
         {"D", "C", "B", "A"}},
        {"a name used again moves up to its latest start",
         start("A") + stop() + start("B") + stop() + start("A") + stop() + start("B") + stop() +
             start("A") + stop(),
         {"A", "B"}},
        {"case and trailing spaces make other names",
         start("Опыт 1") + stop() + start("опыт 1") + stop() + start("Опыт 1 ") + stop(),
         {"Опыт 1 ", "опыт 1", "Опыт 1"}},
        {"empty names are left out", start("A") + stop() + start("") + stop(), {"A"}},
        {"names that are not UTF-8 are left out, the valid ones kept",
         start("A") + start("\xff") + start("Оп\xd1") + start("\xed\xa0\x80") + start("B"),
         {"B", "A"}},
        {"a name holding the start words whole",
         start("Опыт начало: 2") + stop(),
         {"Опыт начало: 2"}},
        {"one start line without its break, as the recorder keeps it",
         start("Опыт 1").substr(0, start("Опыт 1").size() - 2),
         {"Опыт 1"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(journal::procedureNames(c.bytes), c.expected) << c.what;
    }
}

} // namespace
