/*
 * Recognises the conflict copies of research.txt by name and chooses the text from which a copy
 * and the shown journal can be joined. The common beginning is the first candidate, and an earlier
 * journal replaces it by costing fewer changed lines.
 */
#include "journal/ConflictCopies.h"

#include <algorithm>
#include <regex>
#include <system_error>

#include "journal/JournalJoin.h"
#include "journal/PathText.h"

namespace journal {

bool isConflictCopyName(std::string_view fileName) {
    // The three shapes, and the number a second copy of the same moment gets.
    static const std::regex names(
        R"(research(\.sync-conflict-[0-9]{8}-[0-9]{6}-[A-Z0-9]+| \(conflicted copy [0-9]{4}-[0-9]{2}-[0-9]{2}( [0-9]{6})?\)| \([^()]*'s conflicted copy [0-9]{4}-[0-9]{2}-[0-9]{2}\))( \([0-9]+\))?\.txt)");
    return std::regex_match(fileName.begin(), fileName.end(), names);
}

std::vector<std::filesystem::path> conflictCopiesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> copies;
    std::error_code ec;
    // The error-code overloads end the loop instead of throwing; copies found before a failed step
    // are still returned.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code notFile;
        if (it->is_regular_file(notFile) && isConflictCopyName(pathBytes(it->path().filename()))) {
            copies.push_back(it->path());
        }
    }
    std::sort(copies.begin(), copies.end());
    return copies;
}

std::string_view commonBeginning(std::string_view a, std::string_view b) {
    const std::size_t same = static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
    // The cut goes back to the last shared line break, so half a line is never shared: "a\nbc" and
    // "a\nbd" give "a\n", while "ab" and "ac" give nothing.
    const std::size_t lastBreak = a.substr(0, same).rfind('\n');
    return a.substr(0, lastBreak == std::string_view::npos ? 0 : lastBreak + 1);
}

std::string baseOfCopy(std::string_view copy, std::string_view shown, const std::vector<std::string>& earlier) {
    const std::string_view beginning = commonBeginning(copy, shown);
    // From the common beginning each side only added lines.
    const auto lines = [](std::string_view text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); };
    // With 5 and 4 lines, 3 of them shared, this is 5 + 4 - 6 = 3, so an earlier journal must need
    // 2 or fewer.
    std::size_t fewest = lines(copy) + lines(shown) - 2 * lines(beginning);
    std::string_view base = beginning;
    for (const std::string& journal : earlier) {
        if (journal == copy || journal == shown) {
            continue;
        }
        const std::size_t changed = linesChanged(journal, copy) + linesChanged(journal, shown);
        // On a tie the candidate found first stays.
        if (changed < fewest) {
            fewest = changed;
            base = journal;
        }
    }
    return std::string(base);
}

} // namespace journal
