/*
 * Ties one program's recovery files together by the id at the front of their names, and lists,
 * reads and deletes them. idOf() undoes what fileOf() builds as long as an id holds no dot.
 * Looking and deleting turn file system errors into an empty, false or ignored result, so a scan
 * goes on past a file that has just vanished.
 */
#include "RecoveryFiles.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "journal/JournalFile.h"
#include "journal/PathText.h"

namespace recoveryfiles {


std::string nameOf(const fs::path& file) { return journal::pathBytes(file.filename()); }

std::string idOf(const fs::path& file) {
    const std::string name = nameOf(file);
    // "12-0a1b2c3d.journal" gives "12-0a1b2c3d". Without a dot, find() returns npos and the whole
    // name is the id.
    return name.substr(0, name.find('.'));
}

fs::path fileOf(const fs::path& directory, const std::string& id, const char* suffix) {
    return directory / journal::pathFromBytes(id + suffix);
}

std::vector<fs::path> filesEndingIn(const fs::path& directory, std::initializer_list<std::string_view> suffixes) {
    std::vector<fs::path> found;
    std::error_code ec;
    // An error while stepping ends the loop, and the files found so far are returned. The check of
    // a single file has its own error code, so one that vanished is skipped without ending the
    // listing.
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = nameOf(it->path());
        std::error_code notFile;
        if (std::any_of(suffixes.begin(), suffixes.end(), [&name](std::string_view s) { return name.ends_with(s); }) &&
            it->is_regular_file(notFile)) {
            found.push_back(it->path());
        }
    }
    return found;
}

bool hasJournals(const fs::path& directory, const std::string& id) {
    const std::vector<fs::path> journals = filesEndingIn(directory, {kJournalSuffix});
    return std::any_of(journals.begin(), journals.end(), [&id](const fs::path& file) { return idOf(file) == id; });
}

void removeFile(const fs::path& file) {
    std::error_code ignored; // gone already, or for the next start to clear up
    fs::remove(file, ignored);
}

bool fileExists(const fs::path& file) {
    std::error_code ec;
    return fs::exists(file, ec);
}

std::string readFile(const fs::path& file) { return journal::readWholeFile(file, journal::pathText(file)); }

std::optional<fs::path> readFolder(const fs::path& folderFile) {
    // A missing file is an answer, not a failure: the copy then has no known folder.
    if (!fileExists(folderFile)) {
        return std::nullopt;
    }
    return journal::pathFromBytes(readFile(folderFile));
}

QDateTime lastWriteOf(const fs::path& file) {
    std::error_code ec;
    const fs::file_time_type time = fs::last_write_time(file, ec);
    if (ec) {
        return {};
    }
    // The file clock may count from another epoch than the system clock, so the time is converted
    // before its milliseconds are taken.
    const auto sinceEpoch = std::chrono::file_clock::to_sys(time).time_since_epoch();
    return QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count());
}

} // namespace recoveryfiles
