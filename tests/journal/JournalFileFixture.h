#pragma once

// What the tests of research.txt's save and load share, on every platform.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "journal/EarlierVersions.h"
#include "journal/JournalFile.h"
#include "journal/JournalKeeper.h"

namespace journalfiletest {

inline const std::string kCreateError = "Unable to create file \"research.txt\"";
inline const std::string kOpenError = "Unable to open file \"research.txt\"";
inline const std::string kOld = "old journal\r\n";

inline std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const journal::JournalFileError& e) {
        return e.what();
    }
    return "no error";
}

inline std::vector<std::string> directoryEntries() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::current_path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// research.txt written with the journal's bytes by the file layer alone: no earlier version is
// looked for or kept.
// Each save says the stamp research.txt has after it: the watch of the file relies on it.
inline void writeJournalFile(const journal::JournalStore& journal) {
    const journal::JournalSnapshot bytes = journal.snapshot();
    const journal::FileStamp said =
        journal::writeFileAtomically(journal::kJournalFileName, bytes.views(), journal::kJournalFileName);
    EXPECT_EQ(journal::stampOf(journal::kJournalFileName), said);
}

// research.txt loaded as the window loads it into a journal without unsaved changes, which
// keeps nothing: the versions' directory, named in the current one, is never made.
template <class Journal>
void loadJournalFile(Journal& journal, std::uintmax_t limit = journal::kDefaultLoadLimit) {
    journal::EarlierVersions versions("versions", std::filesystem::current_path());
    journal::JournalKeeper keeper(versions, limit);
    std::string bytes = keeper.read();
    if (bytes != journal.text()) {
        keeper.keepReplaced(journal, false, journal::VersionReason::Load);
        journal.replaceText(std::move(bytes));
    }
}

// A journal that keeps its bytes in pieces, as the window's memo does, and never gives
// them joined: a save must write the pieces themselves, in order.
class PiecedJournal final : public journal::JournalStore {
public:
    explicit PiecedJournal(const std::vector<std::string>& pieces) {
        for (const std::string& piece : pieces) {
            snapshot_.pieces.push_back(std::make_shared<const std::string>(piece));
        }
    }
    bool isEmpty() const override { return snapshot_.size() == 0; }
    bool endsWithLineBreak() const override { return journal::endsWithLineBreak(snapshot_.joined()); }
    void appendAtEnd(std::string_view) override { throw std::logic_error("not here"); }
    std::string text() const override { throw std::logic_error("a save must not join the pieces"); }
    journal::JournalSnapshot snapshot() const override { return snapshot_; }

    std::string joined() const { return snapshot_.joined(); }

private:
    journal::JournalSnapshot snapshot_;
};

// Small pieces, and pieces around a mebibyte, the size in which pieces are written.
inline const std::vector<std::string> kPieces{
    "Опыт 1\r\n", "", "bare lf\n", std::string(70'000, 'x'), "\r", "\nend \xff",
    std::string((1 << 20) + 3, 'y'), std::string(600'000, 'z'), std::string(600'000, 'w'), "tail"};

struct JournalFile : testing::Test {
    testsupport::ScratchDirectory scratch;
};

// Earlier versions of the scratch folder's journal, kept in the user's data as the window has them.
struct JournalFileWithVersions : JournalFile {
    std::filesystem::path directory = scratch.path() / "data" / "versions";
    journal::EarlierVersions versions{directory, scratch.path()};

    std::vector<std::string> keptBytes() const {
        std::vector<std::string> bytes;
        for (const journal::EarlierVersion& version : versions.list()) {
            bytes.push_back(versions.read(version));
        }
        return bytes;
    }
};

} // namespace journalfiletest
