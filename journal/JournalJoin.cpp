#include "journal/JournalJoin.h"

#include "journal/Journal.h"

#include <git2.h>

#include <memory>
#include <stdexcept>

namespace journal {

namespace {

// The merge treats a file with a NUL in it as binary and would not join it by lines, and it
// cannot tell a last line without a break from one with a break added. So each side is
// written as text before the merge and read back after it: NUL and the escape byte become
// the escape byte and a letter, and a last line without a break ends in the escape byte and
// "E" before a break of its own. The escapes are inside lines, so the lines stay the lines
// they were, and reading back is exact.
constexpr char kEscape = '\x01';

std::string asText(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() + 3);
    for (const char c : bytes) {
        if (c == '\0') {
            text += kEscape;
            text += '0';
        } else if (c == kEscape) {
            text += kEscape;
            text += '1';
        } else {
            text += c;
        }
    }
    if (!text.empty() && text.back() != '\n') {
        text += kEscape;
        text += "E\n";
    }
    return text;
}

std::string fromText(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != kEscape || i + 1 == text.size()) {
            bytes += text[i];
            continue;
        }
        switch (text[++i]) {
        case '0': bytes += '\0'; break;
        case '1': bytes += kEscape; break;
        case 'E':
            // The break written after the escape belongs to no side. A last line without a
            // break that the join put before other lines gets the journal's own, as an append
            // gives one: two lines never run into one.
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            if (i + 1 < text.size()) {
                bytes += kLineBreak;
            }
            break;
        default: // never written: kept as it stands
            bytes += kEscape;
            bytes += text[i];
            break;
        }
    }
    return bytes;
}

void check(int result, const char* what) {
    if (result < 0) {
        const git_error* error = git_error_last();
        throw std::runtime_error(std::string(what) + ": " + (error && error->message ? error->message : "ошибка слияния"));
    }
}

git_merge_file_input inputOf(const std::string& text) {
    git_merge_file_input input = GIT_MERGE_FILE_INPUT_INIT;
    input.ptr = text.data();
    input.size = text.size();
    return input;
}

} // namespace

std::string joinedByLines(std::string_view base, std::string_view theirs, std::string_view ours) {
    // Once for the program: the library keeps its own state from here on.
    static const int initialized = git_libgit2_init();
    check(initialized, "Журналы не объединены");
    const std::string baseText = asText(base);
    const std::string theirText = asText(theirs);
    const std::string ourText = asText(ours);
    const git_merge_file_input ancestor = inputOf(baseText);
    // The merge puts its first side's lines first where both sides changed the same ones.
    const git_merge_file_input first = inputOf(theirText);
    const git_merge_file_input second = inputOf(ourText);
    git_merge_file_options options = GIT_MERGE_FILE_OPTIONS_INIT;
    options.favor = GIT_MERGE_FILE_FAVOR_UNION;
    git_merge_file_result result{};
    check(git_merge_file(&result, &ancestor, &first, &second, &options), "Журналы не объединены");
    const std::unique_ptr<git_merge_file_result, void (*)(git_merge_file_result*)> owned(&result,
                                                                                       git_merge_file_result_free);
    return fromText(std::string_view(result.ptr ? result.ptr : "", result.len));
}

} // namespace journal
