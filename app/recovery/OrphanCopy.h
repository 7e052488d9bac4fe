#pragma once

#include <QDateTime>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/SystemLock.h"

// A copy left behind by a program that is no longer running: an unsaved journal, or a
// measurement that ran when the program ended with its journal saved. While this object
// lives, no other program will offer the same copy.
class OrphanCopy {
public:
    // `path` is the journal's copy, or the measurement's file when no journal was left.
    OrphanCopy(std::filesystem::path path, std::shared_ptr<SystemLock> lock,
               std::optional<std::filesystem::path> folder);
    const std::filesystem::path& path() const { return path_; }
    bool holdsJournal() const;
    // The unsaved journal; none when only a measurement was left, whose journal is its
    // folder's research.txt.
    std::optional<std::string> bytes() const;
    QDateTime lastChange() const;
    // The measurement that was running, as the copy kept it beside the journal.
    std::optional<std::string> measurement() const;
    // The folder the journal belongs to; none for copies of older versions, which did
    // not record it.
    const std::optional<std::filesystem::path>& folder() const { return folder_; }
    // Removes the copy, once it is restored or declined.
    void remove();

private:
    std::filesystem::path path_;
    std::shared_ptr<SystemLock> lock_; // shared by the orphans of one program
    std::optional<std::filesystem::path> folder_;
};

// Orphans in `directory`: unsaved journals newest first, then measurements left alone.
std::vector<OrphanCopy> orphanCopiesIn(const std::filesystem::path& directory);
