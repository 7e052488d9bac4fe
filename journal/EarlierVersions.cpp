/*
 * Keeps replaced journals as single files in one directory shared by all folders. Each file is a
 * short text header, naming the reason and the folder, followed by the journal's bytes; its name
 * carries the time and the size. The directory is the only record: list, listAll, sameAs and prune
 * read it afresh, so the object holds nothing that could go stale. keep looks for the same bytes
 * first, then renames or writes a file, and prunes last so that the new version is counted.
 */
#include "journal/EarlierVersions.h"
#include "journal/PathText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace journal {

namespace {

constexpr std::string_view kSuffix = ".version";
constexpr std::string_view kMagic = "timejournal earlier version\n";
// A header names a folder; no folder name is longer.
constexpr std::size_t kLongestHeader = 64 * 1024;

// Serves both directions, writing through reasonName and reading through reasonNamed. The texts
// are stored in the files: if one changes here, readHeader refuses the versions already written
// with it, and they vanish from the lists.
constexpr std::array kReasons{std::pair{VersionReason::Save, std::string_view("save")},
                              std::pair{VersionReason::Load, std::string_view("load")},
                              std::pair{VersionReason::Restore, std::string_view("restore")},
                              std::pair{VersionReason::EarlierVersion, std::string_view("earlier-version")},
                              std::pair{VersionReason::DeletedAtStart, std::string_view("deleted-at-start")},
                              std::pair{VersionReason::NotSavedAtClose, std::string_view("not-saved-at-close")},
                              std::pair{VersionReason::Join, std::string_view("join")},
                              std::pair{VersionReason::ConflictCopy, std::string_view("conflict-copy")}};

std::optional<VersionReason> reasonNamed(std::string_view name) {
    for (const auto& [reason, text] : kReasons) {
        if (text == name) {
            return reason;
        }
    }
    return std::nullopt;
}

// Equal lengths make the prefix test a test of equality, without joining the pieces.
bool sameBytes(BytePieces pieces, std::string_view bytes) {
    return totalSize(pieces) == bytes.size() && piecesBeginWith(pieces, bytes);
}

std::int64_t millisecondsOf(VersionClock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// "<milliseconds since 1970>-<size>.version": the time orders the names, and the size finds
// the only versions that may hold the same bytes without reading the others.
std::string fileName(VersionClock::time_point keptAt, std::uintmax_t size) {
    // 1,700,000,000,000 ms and 42 bytes give "0001700000000000-42.version". The zeros in front
    // make names sort by time as plain text.
    std::array<char, 64> name{};
    std::snprintf(name.data(), name.size(), "%016lld-%llu", static_cast<long long>(millisecondsOf(keptAt)),
                  static_cast<unsigned long long>(size));
    return std::string(name.data()) + std::string(kSuffix);
}

struct NameParts {
    std::int64_t milliseconds;
    std::uintmax_t size;
};

// Undoes fileName: "12-5.version" gives 12 ms and 5 bytes. A foreign name, or one with anything
// left over after the size, gives nothing, and readDirectory then passes the file by.
std::optional<NameParts> parseName(std::string_view name) {
    if (!name.ends_with(kSuffix)) {
        return std::nullopt;
    }
    name.remove_suffix(kSuffix.size());
    NameParts parts{};
    const char* p = name.data();
    const char* const end = name.data() + name.size();
    auto r = std::from_chars(p, end, parts.milliseconds);
    // The end is tested before the character is looked at, since a name of digits alone leaves
    // nothing to look at.
    if (r.ec != std::errc() || r.ptr == end || *r.ptr != '-') {
        return std::nullopt;
    }
    r = std::from_chars(r.ptr + 1, end, parts.size);
    if (r.ec != std::errc() || r.ptr != end) {
        return std::nullopt;
    }
    return parts;
}

// The folder's length in bytes goes before its name, so a name that holds a line break still reads
// back whole. For the folder "/a" the last two lines are "folder 2" and "/a".
std::string header(VersionReason reason, const fs::path& folder) {
    const std::string name = pathBytes(folder);
    return std::string(kMagic) + "reason " + std::string(reasonName(reason)) + "\nfolder " +
           std::to_string(name.size()) + "\n" + name + "\n";
}

struct Header {
    VersionReason reason;
    fs::path folder;
    std::size_t length;
};

// Reads a version's header; nothing for a file that is not a whole version.
std::optional<Header> readHeader(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string head(kLongestHeader, '\0');
    // A version is often shorter than the block asked for, so what was read is taken from gcount
    // rather than from the stream's state. A file that cannot be opened gives no bytes and fails
    // the test of the first line.
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    std::string_view rest = head;
    if (!rest.starts_with(kMagic)) {
        return std::nullopt;
    }
    rest.remove_prefix(kMagic.size());
    // Takes one "key value" line off the front of `rest` and returns the value. Calls must follow
    // the order header writes in; on a mismatch `rest` stays where it was.
    const auto field = [&rest](std::string_view key) -> std::optional<std::string_view> {
        if (!rest.starts_with(key) || rest.size() <= key.size() || rest[key.size()] != ' ') {
            return std::nullopt;
        }
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view value = rest.substr(key.size() + 1, end - key.size() - 1);
        rest.remove_prefix(end + 1);
        return value;
    };
    const std::optional<std::string_view> reasonText = field("reason");
    const std::optional<VersionReason> reason = reasonText ? reasonNamed(*reasonText) : std::nullopt;
    const std::optional<std::string_view> lengthText = field("folder");
    std::size_t length = 0;
    // The size test comes before the indexing, so a length that runs past the bytes read is
    // refused, not followed.
    if (!reason || !lengthText ||
        std::from_chars(lengthText->data(), lengthText->data() + lengthText->size(), length).ec != std::errc() ||
        rest.size() <= length || rest[length] != '\n') {
        return std::nullopt;
    }
    const std::string_view name = rest.substr(0, length);
    rest.remove_prefix(length + 1);
    // What has been taken off the front is the header's length, which is also where the journal's
    // bytes begin.
    return Header{*reason, pathFromBytes(name),
                  head.size() - rest.size()};
}

std::vector<EarlierVersion> readDirectory(const fs::path& directory) {
    std::vector<EarlierVersion> versions;
    std::error_code ec;
    // An error ends the loop instead of throwing, so a directory that does not exist yet reads as
    // having no versions.
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        const std::optional<NameParts> parts = parseName(pathBytes(it->path().filename()));
        if (!parts) {
            continue;
        }
        std::optional<Header> head = readHeader(it->path());
        std::error_code sizeError;
        const std::uintmax_t fileSize = fs::file_size(it->path(), sizeError);
        // The header and the size in the name must account for the whole file: with a header of 70
        // bytes and a size of 500, only a file of 570 bytes is listed.
        if (!head || sizeError || fileSize != head->length + parts->size) {
            continue;
        }
        versions.push_back({it->path(), std::move(head->folder), head->reason,
                            VersionClock::time_point(std::chrono::milliseconds(parts->milliseconds)), parts->size});
    }
    // Newest first, which sameAs and prune rely on. The file name settles equal times, so the
    // order does not hang on how the directory was read.
    std::sort(versions.begin(), versions.end(), [](const EarlierVersion& a, const EarlierVersion& b) {
        return a.keptAt != b.keptAt ? a.keptAt > b.keptAt : a.file > b.file;
    });
    return versions;
}

} // namespace

std::string_view reasonName(VersionReason reason) {
    for (const auto& [known, text] : kReasons) {
        if (known == reason) {
            return text;
        }
    }
    return "unknown";
}

EarlierVersions::EarlierVersions(fs::path directory, fs::path folder, VersionBounds bounds)
    : directory_(std::move(directory)), folder_(std::move(folder)), bounds_(bounds) {}

// The size from the name is compared first, so only versions of equal size are read from disk.
// Where several match, the newest is returned.
std::optional<EarlierVersion> EarlierVersions::sameAs(BytePieces bytes, std::uintmax_t size) const {
    for (const EarlierVersion& version : list()) {
        if (version.size == size && sameBytes(bytes, read(version))) {
            return version;
        }
    }
    return std::nullopt;
}

// Everything that may fail to keep the version throws before prune runs, so older versions are not
// dropped on behalf of one that could not be written.
void EarlierVersions::keep(BytePieces bytes, VersionReason reason, VersionClock::time_point now) {
    const std::uintmax_t size = totalSize(bytes);
    const fs::path file = directory_ / fileName(now, size);
    try {
        // Journals are the user's alone, and so is every copy of them.
        makePrivateDirectory(directory_, pathText(directory_));
        // A version's save killed part-way leaves a temporary file no later save has the name of.
        removeStaleTemporariesIn(directory_);
        std::error_code ec;
        if (const std::optional<EarlierVersion> same = sameAs(bytes, size)) {
            // Kept once; it counts from now, as if kept again.
            fs::rename(same->file, file, ec);
        } else {
            const std::string head = header(reason, folder_);
            // The header goes in front as one more piece, so the journal's bytes need no copy
            // here. `head` must outlive the write, as the pieces only view it.
            std::vector<std::string_view> pieces{head};
            pieces.insert(pieces.end(), bytes.begin(), bytes.end());
            writeFileAtomically(file, pieces, pathText(file), Readers::OwnerOnly);
        }
    } catch (const std::exception& e) {
        throw JournalFileError(asSentence("Не удалось сохранить прежнюю версию журнала. " + std::string(e.what())));
    }
    prune(now);
}

std::vector<EarlierVersion> EarlierVersions::list() const {
    std::vector<EarlierVersion> versions = readDirectory(directory_);
    std::erase_if(versions, [this](const EarlierVersion& v) { return !sameFolder(v.folder, folder_); });
    return versions;
}

std::vector<EarlierVersion> EarlierVersions::listAll() const { return readDirectory(directory_); }

std::string EarlierVersions::read(const EarlierVersion& version) const {
    const std::string whole = readWholeFile(version.file, pathText(version.file));
    // Guards the subtraction below, which would wrap if the file has shrunk since it was listed.
    if (whole.size() < version.size) {
        throw JournalFileError("Прежняя версия журнала «" + pathText(version.file) +
                               "» повреждена: в файле меньше байт, чем было сохранено");
    }
    // The journal is the tail of the file, so the header need not be parsed: 500 bytes of a
    // 570-byte file start at 70.
    return whole.substr(whole.size() - static_cast<std::size_t>(version.size));
}

// Works on every folder's versions, not just this object's, because the bound on total size covers
// them together. It marks what stays in two passes and only then removes files.
void EarlierVersions::prune(VersionClock::time_point now) const {
    const std::vector<EarlierVersion> versions = listAll(); // newest first
    // Age and count first: every recent one, and the newest of each folder.
    std::map<std::string, std::size_t> seenPerFolder;
    std::vector<bool> kept(versions.size());
    std::uintmax_t total = 0;
    for (std::size_t i = 0; i < versions.size(); ++i) {
        // With the newest first, the rank is the number of newer versions of the same folder.
        const std::size_t rank = seenPerFolder[pathBytes(versions[i].folder)]++;
        // Either test is enough. Under the default bounds a version 40 days old stays at rank 3
        // and goes at rank 25. One dated after `now` has a negative age and stays.
        kept[i] = now - versions[i].keptAt <= bounds_.keepAllFor || rank < bounds_.newestPerFolder;
        total += kept[i] ? versions[i].size : 0;
    }
    // Then the size: the oldest go first, whatever their folder, until the rest fit; never
    // the newest of all.
    for (std::size_t i = versions.size(); i-- > 1 && total > bounds_.totalBytes;) {
        if (kept[i]) {
            kept[i] = false;
            total -= versions[i].size;
        }
    }
    for (std::size_t i = 0; i < versions.size(); ++i) {
        if (!kept[i]) {
            std::error_code ec;
            // A file that cannot be removed is left for the next prune to try again.
            fs::remove(versions[i].file, ec);
        }
    }
}

} // namespace journal
