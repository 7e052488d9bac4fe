#include "OrphanCopy.h"

#include <algorithm>
#include <map>
#include <utility>

#include "RecoveryFiles.h"

using namespace recoveryfiles;

OrphanCopy::OrphanCopy(fs::path path, std::shared_ptr<SystemLock> lock, std::optional<fs::path> folder)
    : path_(std::move(path)), lock_(std::move(lock)), folder_(std::move(folder)) {}

bool OrphanCopy::holdsJournal() const { return nameOf(path_).ends_with(kJournalSuffix); }

std::optional<std::string> OrphanCopy::bytes() const {
    if (!holdsJournal()) {
        return std::nullopt;
    }
    return readFile(path_);
}

QDateTime OrphanCopy::lastChange() const { return lastWriteOf(path_); }

std::optional<std::string> OrphanCopy::measurement() const {
    const fs::path path = fileOf(path_.parent_path(), idOf(path_), kMeasurementSuffix);
    if (!fileExists(path)) {
        return std::nullopt;
    }
    return readFile(path);
}

void OrphanCopy::remove() {
    removeFile(path_);
    const fs::path directory = path_.parent_path();
    const std::string id = idOf(path_);
    if (!hasJournals(directory, id)) {
        removeFile(fileOf(directory, id, kFolderSuffix));
        removeFile(fileOf(directory, id, kMeasurementSuffix));
    }
    // The lock goes with the last orphan of its program.
}

std::vector<OrphanCopy> orphanCopiesIn(const fs::path& directory) {
    std::vector<std::pair<QDateTime, fs::path>> copies;
    for (fs::path& copy : filesEndingIn(directory, {kJournalSuffix})) {
        copies.emplace_back(lastWriteOf(copy), std::move(copy));
    }
    std::stable_sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<OrphanCopy> found;
    std::map<std::string, std::shared_ptr<SystemLock>> locks; // null for programs still running
    for (auto& [time, copy] : copies) {
        const std::string id = idOf(copy);
        auto [known, fresh] = locks.try_emplace(id);
        if (fresh) {
            auto lock = std::make_shared<SystemLock>(fileOf(directory, id, kLockSuffix));
            // Taking the lock succeeds only when its program is gone.
            if (lock->tryLock()) {
                known->second = std::move(lock);
            }
        }
        if (known->second) {
            found.emplace_back(std::move(copy), known->second, readFolder(fileOf(directory, id, kFolderSuffix)));
        }
    }
    // A program that ended with nothing unsaved while a measurement ran leaves the measurement
    // alone, with its folder: an orphan without a journal, whose journal is the folder's
    // research.txt.
    std::vector<std::pair<QDateTime, OrphanCopy>> measurements;
    for (fs::path& measurement : filesEndingIn(directory, {kMeasurementSuffix})) {
        const std::string id = idOf(measurement);
        if (hasJournals(directory, id)) {
            continue;
        }
        auto lock = std::make_shared<SystemLock>(fileOf(directory, id, kLockSuffix));
        if (lock->tryLock()) {
            const QDateTime time = lastWriteOf(measurement);
            measurements.emplace_back(time, OrphanCopy(std::move(measurement), std::move(lock),
                                                   readFolder(fileOf(directory, id, kFolderSuffix))));
        }
    }
    std::stable_sort(measurements.begin(), measurements.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& [time, orphan] : measurements) {
        found.push_back(std::move(orphan));
    }
    // A program killed with nothing unsaved and nothing running leaves only its lock, and its
    // folder if it had unsaved changes once.
    for (const fs::path& litter : filesEndingIn(directory, {kFolderSuffix, kLockSuffix})) {
        const std::string id = idOf(litter);
        if (hasJournals(directory, id) || fileExists(fileOf(directory, id, kMeasurementSuffix))) {
            continue;
        }
        SystemLock lock(fileOf(directory, id, kLockSuffix));
        if (lock.tryLock()) { // its program is gone; the lock goes as this one is released
            removeFile(fileOf(directory, id, kFolderSuffix));
        }
    }
    return found;
}
