#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "journal/Journal.h"

namespace journal {

// The journal's file, resolved against the current directory when it is used.
inline constexpr std::string_view kJournalFileName = "research.txt";

// Larger files are refused rather than risk running out of memory half way through. The
// files the program writes itself (earlier versions, recovery copies) are read back up to
// this; research.txt is loaded up to kJournalLoadLimit (JournalKeeper.h).
inline constexpr std::uintmax_t kDefaultLoadLimit = std::uintmax_t{1} << 30;

// The messages are the user's to read, in the window's language. The two the journal has
// always had, that research.txt cannot be created or opened, keep their words.
class JournalFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A message made a whole sentence, so that another can follow it.
inline std::string asSentence(std::string message) {
    if (!message.ends_with('.')) {
        message += '.';
    }
    return message;
}

// Runs `action`; a JournalFileError it throws goes on to say what its failure left as it was.
template <class Action> void sayingWhatIsLeft(std::string_view left, Action&& action) {
    try {
        std::forward<Action>(action)();
    } catch (const JournalFileError& e) {
        throw JournalFileError(std::string(e.what()) + " " + std::string(left));
    }
}

// A file refused for its size before anything was read into the program: nothing changed.
class JournalTooLarge : public JournalFileError {
public:
    JournalTooLarge(const std::string& message, std::uintmax_t limit) : JournalFileError(message), limit_(limit) {}
    std::uintmax_t limit() const { return limit_; }

private:
    std::uintmax_t limit_;
};

// What tells a file changed without reading it: its size and when it was last written.
struct FileStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written{};
    bool operator==(const FileStamp&) const = default;
};

// Writes `bytes` to `path` so that the file afterwards holds either its old content or
// exactly `bytes`, never a mix: a temporary file beside it, every write checked and synced,
// then renamed over it. Permission bits are kept, and a symbolic link stays a link. Where
// the directory takes no new file but the file itself is writable, it is rewritten in
// place after its new size has been reserved. `displayName` is the name used in messages.
// The bytes come in pieces, written one after another, so that a long journal kept in
// pieces is never copied whole to be written.
// `readers` says who may read a file made anew: whom the system's defaults let (research.txt,
// which the user shares as the folder does), or the user alone, whatever the umask (the
// copies of journals kept in the user's data folder). Where names carry no modes, the
// user's profile folder keeps its files to its user.
enum class Readers { AsTheSystemSays, OwnerOnly };
using BytePieces = std::span<const std::string_view>;
std::uintmax_t totalSize(BytePieces pieces);
// True when `prefix` is where the bytes of `pieces` begin.
bool piecesBeginWith(BytePieces pieces, std::string_view prefix);
// Says the stamp of the file it wrote, told before another writer could replace it.
FileStamp writeFileAtomically(const std::filesystem::path& path, BytePieces bytes, std::string_view displayName,
                              Readers readers = Readers::AsTheSystemSays);
FileStamp writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string_view displayName,
                              Readers readers = Readers::AsTheSystemSays);

// Makes `directory` and any missing folders above it for the user alone (mode 700 where
// there are modes), and narrows `directory` itself to the user when it is open to others.
// Throws JournalFileError when it cannot be made.
void makePrivateDirectory(const std::filesystem::path& directory, std::string_view displayName);

// Removes what saves of `path` killed part-way left beside it: their temporary files, as
// long as no running save holds them. Nothing else is touched. Every save does it first.
void removeStaleTemporaries(const std::filesystem::path& path);
// The same for the temporary files of every file in `directory`: where each save writes a
// file of a new name, no later save of the same name would find them.
void removeStaleTemporariesIn(const std::filesystem::path& directory);

// The stamp of `path` now; none when there is no such file, or it cannot be told.
std::optional<FileStamp> stampOf(const std::filesystem::path& path);
// The same for a file just written, where it must be there: none is no stamp.
FileStamp writtenStampOf(const std::filesystem::path& path);

// Reads a whole file. Throws JournalFileError when it cannot be opened or read, and
// JournalTooLarge when it is larger than `limit` bytes.
std::string readWholeFile(const std::filesystem::path& path, std::string_view displayName,
                          std::uintmax_t limit = kDefaultLoadLimit);

} // namespace journal
