/*
 * Gathers what saving and reading the journal's files need on every platform: the error messages,
 * link resolution, the naming and recognising of temporary files, and size and stamp queries. A
 * platform's save resolves its target with followLinks, clears leftovers that isTemporaryName
 * accepts, writes under a name from temporaryName and renames that file over the target. Failures
 * leave through the fail functions, which throw instead of returning. Making a temporary name and
 * recognising one share the same constants, so the two must change together.
 */
#include "journal/JournalFile.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "journal/FileAccess.h"
#include "journal/PathText.h"

namespace fs = std::filesystem;

namespace journal {

namespace detail {

namespace {

std::string quoted(std::string_view name) { return "«" + std::string(name) + "»"; }

constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kRandomDigits = 16;

// The journal's own two messages, as its users have always read them.
bool isTheJournal(std::string_view name) { return name == kJournalFileName; }
std::string quotedInEnglish(std::string_view name) { return "\"" + std::string(name) + "\""; }

} // namespace

void failCreate(std::string_view name) {
    throw JournalFileError(isTheJournal(name) ? "Unable to create file " + quotedInEnglish(name)
                                              : "Не удалось создать файл " + quoted(name));
}

void failOpen(std::string_view name) {
    throw JournalFileError(isTheJournal(name) ? "Unable to open file " + quotedInEnglish(name)
                                              : "Не удалось открыть файл " + quoted(name));
}

// PerhapsHalfWritten leaves the switch for the last throw, so every path ends in an exception.
void failWrite(std::string_view name, std::string_view reason, FileLeft left) {
    const std::string failed = "Не удалось записать файл " + quoted(name);
    switch (left) {
    case FileLeft::NotSaid:
        throw JournalFileError(failed + ": " + std::string(reason));
    case FileLeft::AsItWas:
        throw JournalFileError(failed + ": " + std::string(reason) + ". Файл остался прежним.");
    case FileLeft::PerhapsHalfWritten:
        break;
    }
    throw JournalFileError(failed + " на его месте: " + std::string(reason) + ". Файл мог остаться записанным не до конца.");
}

void failRead(std::string_view name, std::string_view reason) {
    throw JournalFileError("Не удалось прочитать файл " + quoted(name) + ": " + std::string(reason));
}

void failTooLarge(std::string_view name, std::uintmax_t limit) {
    throw JournalTooLarge("Файл " + quoted(name) + " не прочитан: он больше " + std::to_string(limit) +
                              " байт, а читаются файлы не больше этого",
                          limit);
}

fs::path followLinks(fs::path path) {
    std::error_code ec;
    // The hop limit ends a cycle of links; after 40 hops the path reached is returned as it
    // stands. A missing path is no symlink, so a dangling link yields the target it names.
    for (int hops = 0; hops < 40 && fs::is_symlink(path, ec); ++hops) {
        fs::path target = fs::read_symlink(path, ec);
        if (ec) {
            break;
        }
        // A relative target counts from the link's own folder, not the current directory: a/link
        // pointing to ../c becomes a/../c.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

std::string temporaryName(const fs::path& target) {
    // One engine per thread: the window's thread and the recovery writer's save at once.
    thread_local std::mt19937_64 random{std::random_device{}()};
    char suffix[kRandomDigits + 1];
    // Zero padding keeps the digits at exactly kRandomDigits, which isTemporaryName relies on: 255
    // becomes 00000000000000ff.
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
    std::string name = ".";
    name += pathBytes(target.filename());
    name += '.';
    name += suffix;
    name += kTemporarySuffix;
    return name;
}

bool isTemporaryName(std::string_view name, std::string_view targetName) {
    const std::size_t rest = 1 + kRandomDigits + kTemporarySuffix.size(); // ".<digits>.tmp"
    // An empty targetName accepts any target, so the name is cut out of the candidate itself. With
    // research.txt the whole is 34 characters and rest is 21, leaving 34 - 1 - 21 = 12 for the
    // target.
    if (targetName.empty() && name.size() > 1 + rest) {
        targetName = name.substr(1, name.size() - 1 - rest);
    }
    const std::size_t length = 1 + targetName.size() + rest;
    // The length is compared before any character is indexed, which keeps the later positions in
    // range.
    if (targetName.empty() || name.size() != length || name.front() != '.' ||
        name.substr(1, targetName.size()) != targetName || name[1 + targetName.size()] != '.' ||
        !name.ends_with(kTemporarySuffix)) {
        return false;
    }
    const std::string_view digits = name.substr(2 + targetName.size(), kRandomDigits);
    return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

} // namespace detail

void removeStaleTemporaries(const fs::path& path) {
    // Temporaries lie beside the file a link leads to, not beside the link.
    const fs::path target = detail::followLinks(path);
    detail::removeStaleTemporaries(target.parent_path(), pathBytes(target.filename()));
}

void removeStaleTemporariesIn(const fs::path& directory) { detail::removeStaleTemporaries(directory, {}); }

std::uintmax_t totalSize(BytePieces pieces) {
    std::uintmax_t size = 0;
    for (std::string_view piece : pieces) {
        size += piece.size();
    }
    return size;
}

// Each piece uses up its share of the prefix: for "ab", "cd" and prefix "abc", the first leaves
// "c" for the second. Pieces that run out early give false; an empty prefix gives true.
bool piecesBeginWith(BytePieces pieces, std::string_view prefix) {
    for (std::string_view piece : pieces) {
        if (prefix.empty()) {
            return true;
        }
        const std::size_t n = std::min(piece.size(), prefix.size());
        if (piece.substr(0, n) != prefix.substr(0, n)) {
            return false;
        }
        prefix.remove_prefix(n);
    }
    return prefix.empty();
}

std::optional<FileStamp> stampOf(const std::filesystem::path& path) {
    std::error_code ec;
    FileStamp stamp;
    stamp.size = std::filesystem::file_size(path, ec);
    if (ec) {
        return std::nullopt;
    }
    stamp.written = std::filesystem::last_write_time(path, ec);
    if (ec) {
        return std::nullopt;
    }
    return stamp;
}

FileStamp writtenStampOf(const std::filesystem::path& path) { return stampOf(path).value_or(FileStamp{}); }

FileStamp writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string_view displayName,
                              Readers readers) {
    // The one-element span points at the parameter, which outlives the call.
    return writeFileAtomically(path, BytePieces(&bytes, 1), displayName, readers);
}

} // namespace journal
