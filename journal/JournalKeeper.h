#pragma once

#include <cstdint>
#include <string>

#include "journal/EarlierVersions.h"
#include "journal/JournalFile.h"

namespace journal {

// research.txt is loaded up to this size: the window needs many times a journal's size in
// memory to show it.
inline constexpr std::uintmax_t kJournalLoadLimit = std::uintmax_t{256} << 20;

// Saves, loads and replaces the journal so that nothing the user had is lost on the way:
// whatever a save or a replacement would take away is kept among `versions` first, with
// what replaced it, and when it cannot be kept nothing is replaced.
class JournalKeeper {
public:
    // Loads refuse research.txt when it is larger than `loadLimit` bytes.
    explicit JournalKeeper(EarlierVersions& versions, std::uintmax_t loadLimit = kJournalLoadLimit);

    // Saves the journal to research.txt. When the save would take away or change anything the
    // file holds (its bytes are not where the journal's begin), the file is kept among the
    // earlier versions first; a save that only adds at the end keeps nothing. When the old
    // file cannot be read or kept, research.txt is left as it was and the save fails.
    // Says the stamp of the research.txt it wrote.
    FileStamp save(const JournalStore& journal);

    // True when saving the journal would take away or change something research.txt holds, so
    // that the save would keep the file among the earlier versions.
    bool saveWouldReplace(const JournalStore& journal) const;

    // research.txt's bytes. Throws JournalFileError when the file cannot be read, and
    // JournalTooLarge when it is over the load limit.
    std::string read() const;

    // What must be kept before `shown` loses its journal to another: when the journal has
    // `unsaved` changes, it is kept among the earlier versions with `reason`. Throws
    // JournalFileError when it cannot be kept: then the journal must stay shown.
    void keepReplaced(const JournalStore& shown, bool unsaved, VersionReason reason);

    // Keeps `bytes`, a journal the user lets go of, among the earlier versions with `reason`;
    // an empty one holds nothing to keep. Throws JournalFileError when it cannot be kept: then
    // it must not go.
    void keepLetGo(BytePieces bytes, VersionReason reason);

private:
    EarlierVersions& versions_;
    std::uintmax_t loadLimit_;
};

} // namespace journal
