#include "journal/JournalKeeper.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace journal {

namespace {

// True when the file's bytes are where the pieces' begin, read in blocks into a buffer that
// is kept between saves: the everyday save must not cost a fresh copy of the whole journal.
// Nothing when the file cannot be read this way.
std::optional<bool> fileBeginsPieces(const fs::path& file, BytePieces pieces) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec) {
        return std::nullopt;
    }
    if (size > totalSize(pieces)) {
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    static thread_local std::vector<char> buffer(kBlock);
    std::size_t piece = 0, at = 0;
    for (std::uintmax_t left = size; left > 0;) {
        in.read(buffer.data(), static_cast<std::streamsize>(std::min<std::uintmax_t>(left, kBlock)));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0) {
            return std::nullopt;
        }
        left -= got;
        for (std::string_view block(buffer.data(), got); !block.empty();) {
            while (at == pieces[piece].size()) {
                ++piece, at = 0;
            }
            const std::size_t n = std::min(block.size(), pieces[piece].size() - at);
            if (block.substr(0, n) != pieces[piece].substr(at, n)) {
                return false;
            }
            block.remove_prefix(n);
            at += n;
        }
    }
    return true;
}

// What research.txt holds when a save would take it away or change it; nothing when the
// journal's bytes begin with it, or there is no file.
std::optional<std::string> replacedBySave(BytePieces journal) {
    const fs::path file(kJournalFileName);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        return std::nullopt;
    }
    const std::optional<bool> prefix = fileBeginsPieces(file, journal);
    if (prefix == true) {
        return std::nullopt;
    }
    // Read whole only to be kept, or when the blocks could not be read (readWholeFile says why).
    std::string old = readWholeFile(file, kJournalFileName);
    if (!prefix && piecesBeginWith(journal, old)) {
        return std::nullopt;
    }
    return old;
}

} // namespace

JournalKeeper::JournalKeeper(EarlierVersions& versions, std::uintmax_t loadLimit)
    : versions_(versions), loadLimit_(loadLimit) {}

FileStamp JournalKeeper::save(const JournalStore& journal) {
    const JournalSnapshot bytes = journal.snapshot();
    const std::vector<std::string_view> pieces = bytes.views();
    if (const std::optional<std::string> old = replacedBySave(pieces)) {
        sayingWhatIsLeft("Файл «research.txt» не изменён.", [&] { versions_.keep(*old, VersionReason::Save); });
    }
    return writeFileAtomically(fs::path(kJournalFileName), pieces, kJournalFileName);
}

bool JournalKeeper::saveWouldReplace(const JournalStore& journal) const {
    const JournalSnapshot bytes = journal.snapshot();
    try {
        return replacedBySave(bytes.views()).has_value();
    } catch (const JournalFileError&) {
        return false; // the save itself will say what is wrong
    }
}

std::string JournalKeeper::read() const {
    return readWholeFile(fs::path(kJournalFileName), kJournalFileName, loadLimit_);
}

void JournalKeeper::keepLetGo(BytePieces bytes, VersionReason reason) {
    if (totalSize(bytes) > 0) {
        versions_.keep(bytes, reason);
    }
}

void JournalKeeper::keepReplaced(const JournalStore& shown, bool unsaved, VersionReason reason) {
    if (unsaved) {
        const JournalSnapshot journal = shown.snapshot();
        sayingWhatIsLeft("Журнал в окне не изменён.", [&] { versions_.keep(journal.views(), reason); });
    }
}

} // namespace journal
