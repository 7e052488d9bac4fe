// Save and load where POSIX permissions, links, file size limits and other processes come in.

#include "JournalFileFixture.h"
#include "journal/EarlierVersions.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using journal::InMemoryJournal;
using testsupport::readFile;
using testsupport::runAsUnprivilegedChild;
using testsupport::writeFile;
using namespace journalfiletest;

namespace {

TEST_F(JournalFile, SaveKeepsPermissionsAndSymbolicLinks) {
    fs::create_directory("real");
    writeFile("real/journal.txt", kOld);
    fs::permissions("real/journal.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real/journal.txt", "research.txt");

    writeJournalFile(InMemoryJournal{"new"});
    EXPECT_TRUE(fs::is_symlink("research.txt"));
    EXPECT_EQ(readFile("real/journal.txt"), "new");
    EXPECT_EQ(fs::status("real/journal.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Permission failures, each run as an ordinary user: what the action reported, and what
// the file holds afterwards.
TEST_F(JournalFile, PermissionFailures) {
    struct Case {
        const char* name;
        fs::perms directory;
        std::optional<fs::perms> file; // no file when empty
        bool save;
        std::string expected;
    };
    const auto rw = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                    fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const auto lockedDirectory = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec;
    const std::vector<Case> cases{
        {"new file in a locked directory", lockedDirectory, std::nullopt, true, kCreateError},
        {"read-only file in a locked directory", lockedDirectory, readOnly, true, kCreateError},
        {"read-only file in an open directory", fs::perms::all, readOnly, true, kCreateError},
        {"unreadable file", fs::perms::all, fs::perms::none, false, kOpenError},
        // The directory takes no temporary file, but the file itself may be rewritten.
        {"writable file in a locked directory", lockedDirectory, rw, true, "no error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directory("dir");
        if (c.file) {
            writeFile("dir/research.txt", kOld);
            fs::permissions("dir/research.txt", *c.file);
        }
        fs::permissions("dir", c.directory);

        const std::string result = runAsUnprivilegedChild([&] {
            fs::current_path("dir");
            InMemoryJournal journal{"new journal\r\n"};
            std::string error = errorOf([&] {
                if (c.save) {
                    writeJournalFile(journal);
                } else {
                    loadJournalFile(journal);
                }
            });
            return journal.text() == "new journal\r\n" ? error : "journal changed";
        });
        EXPECT_EQ(result, c.expected);

        fs::permissions("dir", fs::perms::all);
        if (c.file) {
            fs::permissions("dir/research.txt", fs::perms::owner_read);
            EXPECT_EQ(readFile("dir/research.txt"), c.expected == "no error" ? "new journal\r\n" : kOld);
        } else {
            EXPECT_FALSE(fs::exists("dir/research.txt"));
        }
        EXPECT_EQ(fs::remove_all("dir"), c.file ? 2u : 1u) << "a temporary file was left behind";
    }
}

// Rewritten in place, a journal in pieces fills the file exactly: no byte of a longer old
// content stays behind it.
TEST_F(JournalFile, RewriteInPlaceWritesEveryPieceAndNoMore) {
    fs::create_directory("dir");
    writeFile("dir/research.txt", std::string(200'000, 'o'));
    fs::permissions("dir", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    fs::permissions("dir/research.txt", fs::perms::all);
    const PiecedJournal pieced(kPieces);
    const std::string result = runAsUnprivilegedChild([&] {
        fs::current_path("dir");
        return errorOf([&] { writeJournalFile(pieced); });
    });
    EXPECT_EQ(result, "no error");
    fs::permissions("dir", fs::perms::all);
    EXPECT_EQ(readFile("dir/research.txt"), pieced.joined());
}

TEST_F(JournalFile, FullDiskLeavesTheOldFileWholeAndSaysSo) {
    writeFile("research.txt", kOld);
    fs::permissions("research.txt", fs::perms::all);
    const std::string result = runAsUnprivilegedChild(
        [] {
            InMemoryJournal journal{std::string(100'000, 'n')};
            return errorOf([&] { writeJournalFile(journal); });
        },
        4096);
    EXPECT_EQ(result, "Не удалось записать файл «research.txt»: " + std::string(std::strerror(EFBIG)) +
                          ". Файл остался прежним.");
    EXPECT_EQ(readFile("research.txt"), kOld);
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"research.txt"});
}

// Written in place, a full disk is found by reserving the new size before any byte changes,
// and the message says the file is as it was; a file that was not reserved for could be cut
// short, and the message says that instead.
TEST_F(JournalFile, FullDiskInPlaceSaysWhatIsLeftOfTheFile) {
    fs::create_directory("dir");
    writeFile("dir/research.txt", kOld);
    fs::permissions("dir/research.txt", fs::perms::all);
    fs::permissions("dir", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::string result = runAsUnprivilegedChild(
        [] {
            fs::current_path("dir");
            InMemoryJournal journal{std::string(100'000, 'n')};
            return errorOf([&] { writeJournalFile(journal); });
        },
        4096);
    fs::permissions("dir", fs::perms::owner_all);
    const std::string reason = std::strerror(EFBIG);
    if (readFile("dir/research.txt") == kOld) {
        EXPECT_EQ(result, "Не удалось записать файл «research.txt»: " + reason + ". Файл остался прежним.");
    } else {
        // A file system without reservations: the old bytes are gone, and the message says they may be.
        EXPECT_EQ(result, "Не удалось записать файл «research.txt» на его месте: " + reason +
                              ". Файл мог остаться записанным не до конца.");
    }
}

// Another process in the middle of a save holds its temporary file as every save does; a
// save of ours meanwhile must leave it alone, and take it only once that process is gone.
TEST_F(JournalFile, SaveLeavesTheTemporaryFileOfARunningSaveAlone) {
    const std::string held = ".research.txt.00000000deadbeef.tmp";
    int ready[2];
    int finish[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(finish), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(held.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        const bool owned = fd >= 0 && ::flock(fd, LOCK_EX) == 0 && ::write(fd, "half", 4) == 4;
        char signal = owned ? 'y' : 'n';
        if (::write(ready[1], &signal, 1) != 1 || ::read(finish[0], &signal, 1) != 1) {
            ::_exit(2);
        }
        ::_exit(owned ? 0 : 1);
    }
    char signal = 0;
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);
    ASSERT_EQ(signal, 'y');

    writeJournalFile(InMemoryJournal{"first"});
    EXPECT_TRUE(fs::exists(held)) << "the file of a running save was removed";

    ASSERT_EQ(::write(finish[1], "x", 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {ready[0], ready[1], finish[0], finish[1]}) {
        ::close(fd);
    }

    writeJournalFile(InMemoryJournal{"second"});
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"research.txt"});
    EXPECT_EQ(readFile("research.txt"), "second");
}

} // namespace

namespace {

// Copies of journals in the user's data folder are the user's alone, whatever the umask: the
// folders 700, the files 600; a folder an older version made open to others is narrowed.
// Temporary files that killed saves of earlier versions left go with the next one kept, and
// nothing else does.
TEST(PrivateDataFolder, VersionsAreTheUsersAloneAndLeaveNoTemporaries) {
    testsupport::ScratchDirectory scratch;
    const fs::path data = scratch.path() / "share" / "timejournal";
    const fs::path directory = data / "versions";
    fs::create_directories(data);
    fs::permissions(data, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(directory);
    writeFile(directory / ".20240501-080000000-5.version.0123456789abcdef.tmp", "killed");
    writeFile(directory / ".notes.txt.tmp", "not ours");
    writeFile(directory / "notes.txt", "not ours");
    const mode_t umask = ::umask(022);
    journal::makePrivateDirectory(data, "data");
    journal::EarlierVersions versions(directory, scratch.path());
    versions.keep("mine\r\n", journal::VersionReason::Load);
    ::umask(umask);

    const auto mode = [](const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; };
    EXPECT_EQ(mode(data), fs::perms::owner_all);
    EXPECT_EQ(mode(directory), fs::perms::owner_all);
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    ASSERT_EQ(versions.list().size(), 1u);
    const fs::path kept = versions.list().front().file;
    EXPECT_EQ(names, (std::vector<std::string>{".notes.txt.tmp", kept.filename().string(), "notes.txt"}));
    EXPECT_EQ(mode(kept), fs::perms::owner_read | fs::perms::owner_write);
}

} // namespace
