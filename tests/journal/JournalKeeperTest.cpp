// Nothing the user had is lost when research.txt or the shown journal is replaced: what a save
// takes away from the file, and the unsaved journal a load, a restore or an earlier version
// replaces, are kept among the earlier versions first, and when they cannot be kept nothing
// is replaced.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "JournalFileFixture.h"
#include "TestSupport.h"
#include "journal/JournalKeeper.h"
#include "journal/PathText.h"

namespace fs = std::filesystem;
using journal::EarlierVersion;
using journal::InMemoryJournal;
using journal::VersionReason;
using journalfiletest::errorOf;

namespace {

struct JournalKeeperTest : journalfiletest::JournalFileWithVersions {
    journal::JournalKeeper keeper{versions};

    // The message of a version that blockVersions() keeps from being kept, and what it left.
    std::string notKept(std::string_view left) const {
        return "Не удалось сохранить прежнюю версию журнала. Не удалось создать папку «" + journal::pathText(directory) +
               "»: на её месте не папка. " + std::string(left);
    }

    // A file where the versions' directory should be: no version can be kept.
    void blockVersions() {
        fs::create_directories(directory.parent_path());
        testsupport::writeFile(directory, "a file where the directory should be");
    }
};

struct SaveCase {
    const char* name;
    std::optional<std::string> onDisk; // none: no research.txt
    std::string saved;
    bool kept;
};

TEST_F(JournalKeeperTest, ASaveKeepsTheFileOnlyWhenItTakesSomethingAway) {
    const std::string bom = "\xEF\xBB\xBF";
    const SaveCase cases[] = {
        {"the everyday save: lines added at the end", "day one\r\n", "day one\r\nday two\r\n", false},
        {"the same bytes", "day one\r\n", "day one\r\n", false},
        {"an empty file", "", "anything\r\n", false},
        {"no file", std::nullopt, "anything\r\n", false},
        {"a shorter journal", "day one\r\nday two\r\n", "day one\r\n", true},
        {"a change in the middle", "day one\r\nday two\r\n", "day one\r\nday 2\r\nday three\r\n", true},
        {"a journal saved empty", "day one\r\n", "", true},
        {"a forgotten load: today's lines over yesterday's", "yesterday\r\n", "today\r\n", true},
        {"the byte-order mark taken away", bom + "day one\r\n", "day one\r\nday two\r\n", true},
        {"a byte-order mark put in front", "day one\r\n", bom + "day one\r\n", true},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(directory);
        fs::remove("research.txt");
        if (c.onDisk) {
            testsupport::writeFile("research.txt", *c.onDisk);
        }
        const InMemoryJournal saved(c.saved);
        // What the question before closing tells the user is what the save then does.
        EXPECT_EQ(keeper.saveWouldReplace(saved), c.kept);
        keeper.save(saved);
        EXPECT_EQ(testsupport::readFile("research.txt"), c.saved);
        EXPECT_EQ(keptBytes(), c.kept ? std::vector<std::string>{*c.onDisk} : std::vector<std::string>{});
        if (c.kept) {
            const EarlierVersion version = versions.list().front();
            EXPECT_EQ(version.reason, VersionReason::Save);
            EXPECT_EQ(version.folder, scratch.path());
        }
    }
}

TEST_F(JournalKeeperTest, AVersionThatCannotBeKeptFailsTheSaveAndLeavesTheFile) {
    testsupport::writeFile("research.txt", "yesterday\r\n");
    blockVersions();
    const std::string error = errorOf([&] { keeper.save(InMemoryJournal("today\r\n")); });
    EXPECT_EQ(error, notKept("Файл «research.txt» не изменён."));
    EXPECT_EQ(testsupport::readFile("research.txt"), "yesterday\r\n");

    // The everyday save needs no version and goes ahead.
    keeper.save(InMemoryJournal("yesterday\r\ntoday\r\n"));
    EXPECT_EQ(testsupport::readFile("research.txt"), "yesterday\r\ntoday\r\n");
}

// Each way the shown journal is replaced, with and without unsaved changes: the shown journal
// is kept first, with what replaced it, only when it has unsaved changes.
struct ReplaceCase {
    const char* name;
    VersionReason reason;
    bool unsaved;
};

const ReplaceCase kReplaceCases[] = {
    {"a load over unsaved changes", VersionReason::Load, true},
    {"a load over a saved journal", VersionReason::Load, false},
    {"a restore over unsaved changes", VersionReason::Restore, true},
    {"a restore over a saved journal", VersionReason::Restore, false},
    {"an earlier version over unsaved changes", VersionReason::EarlierVersion, true},
    {"an earlier version over a saved journal", VersionReason::EarlierVersion, false},
};

// Replaces the shown journal as the case says: a load takes research.txt's bytes.
// The window's replacement: what keepReplaced must keep first, then the bytes in place.
void replaceAsIn(const ReplaceCase& c, journal::JournalKeeper& keeper, InMemoryJournal& shown,
                 const std::string& bytes) {
    std::string replacing = bytes;
    if (c.reason == VersionReason::Load) {
        testsupport::writeFile("research.txt", bytes);
        replacing = keeper.read();
    }
    keeper.keepReplaced(shown, c.unsaved, c.reason);
    shown.replaceText(std::move(replacing));
}

TEST_F(JournalKeeperTest, ReplacingKeepsTheShownJournalFirstOnlyWhenItHasUnsavedChanges) {
    for (const ReplaceCase& c : kReplaceCases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(directory);
        InMemoryJournal shown("mine\r\nunsaved line\r\n");
        replaceAsIn(c, keeper, shown, "theirs\r\n");
        EXPECT_EQ(shown.text(), "theirs\r\n");
        EXPECT_EQ(keptBytes(), c.unsaved ? std::vector<std::string>{"mine\r\nunsaved line\r\n"}
                                         : std::vector<std::string>{});
        if (c.unsaved) {
            EXPECT_EQ(versions.list().front().reason, c.reason);
        }
    }
}

TEST_F(JournalKeeperTest, WhenTheUnsavedJournalCannotBeKeptNothingIsReplaced) {
    blockVersions();
    for (const ReplaceCase& c : kReplaceCases) {
        SCOPED_TRACE(c.name);
        InMemoryJournal shown("mine\r\n");
        const std::string error = errorOf([&] { replaceAsIn(c, keeper, shown, "theirs\r\n"); });
        if (c.unsaved) {
            EXPECT_EQ(error, notKept("Журнал в окне не изменён."));
            EXPECT_EQ(shown.text(), "mine\r\n");
        } else {
            // Nothing to keep: the replacement goes ahead.
            EXPECT_EQ(error, "no error");
            EXPECT_EQ(shown.text(), "theirs\r\n");
        }
    }
}

// A file that cannot be read keeps nothing, and leaves the journal shown as it was.
TEST_F(JournalKeeperTest, AFileThatCannotBeReadKeepsNothing) {
    InMemoryJournal shown("same\r\n");
    testsupport::writeFile("research.txt", std::string(11, 'x'));
    journal::JournalKeeper limited(versions, 10);
    EXPECT_EQ(errorOf([&] {
                  std::string bytes = limited.read();
                  limited.keepReplaced(shown, true, VersionReason::Load);
                  shown.replaceText(std::move(bytes));
              }),
              "Файл «research.txt» не прочитан: он больше 10 байт, а читаются файлы не больше этого");
    EXPECT_EQ(shown.text(), "same\r\n");
    EXPECT_FALSE(fs::exists(directory));
}

} // namespace
