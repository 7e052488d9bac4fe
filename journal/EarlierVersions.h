#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/JournalFile.h"

namespace journal {

// Why a journal was kept: what replaced it, or the answer that let it go.
enum class VersionReason {
    Save,
    Load,
    Restore,
    EarlierVersion,
    DeletedAtStart,   // an unsaved journal left by a program that ended, deleted when offered back
    NotSavedAtClose,  // the journal shown, not saved when the window closed
    Join,             // the journal shown with unsaved changes, before another writer's were joined into it
    ConflictCopy,     // a sync engine's conflict copy of research.txt, once joined into the journal shown
};

std::string_view reasonName(VersionReason reason);

using VersionClock = std::chrono::system_clock;

// How long earlier versions are kept: every version of the last `keepAllFor`, and beyond
// that at least the newest `newestPerFolder` of each folder; when all of them together pass
// `totalBytes`, the oldest go first, whatever their age, but never the newest of all.
struct VersionBounds {
    std::chrono::hours keepAllFor{24 * 30};
    std::size_t newestPerFolder = 20;
    std::uintmax_t totalBytes = std::uintmax_t{1} << 30;
};

struct EarlierVersion {
    std::filesystem::path file;
    std::filesystem::path folder; // whose research.txt it was, or would have become
    VersionReason reason;
    VersionClock::time_point keptAt;
    std::uintmax_t size; // of the journal's bytes
};

// Journals that a save, a load or a restore replaced, kept in a directory of the user's
// data so that none of them is lost: research.txt keeps exactly the journal, and nothing is
// put beside it. Each version is one file, written whole and synced before it counts, that
// names the folder it belongs to; the same bytes are kept once for a folder.
class EarlierVersions {
public:
    // Versions of the journal of `folder` (where its research.txt lives), kept in `directory`
    // beside those of other folders.
    EarlierVersions(std::filesystem::path directory, std::filesystem::path folder, VersionBounds bounds = {});

    // Keeps `bytes`, unless the same bytes are kept for this folder already (which then
    // count as kept now), and drops what the bounds no longer cover. Returns once the
    // version is on disk. Throws JournalFileError when it cannot be kept.
    void keep(BytePieces bytes, VersionReason reason, VersionClock::time_point now = VersionClock::now());
    void keep(std::string_view bytes, VersionReason reason, VersionClock::time_point now = VersionClock::now()) {
        keep(BytePieces(&bytes, 1), reason, now);
    }

    // This folder's versions, newest first.
    std::vector<EarlierVersion> list() const;
    // Every folder's versions, newest first.
    std::vector<EarlierVersion> listAll() const;
    std::string read(const EarlierVersion& version) const;

    // Drops the versions the bounds no longer cover.
    void prune(VersionClock::time_point now = VersionClock::now()) const;

    const std::filesystem::path& directory() const { return directory_; }
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::optional<EarlierVersion> sameAs(BytePieces bytes, std::uintmax_t size) const;

    std::filesystem::path directory_;
    std::filesystem::path folder_;
    VersionBounds bounds_;
};

} // namespace journal
