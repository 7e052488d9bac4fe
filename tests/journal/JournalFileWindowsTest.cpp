// Save and load where Windows' sharing rules and file attributes come in. research.txt is
// opened without sharing while it is saved or loaded, so a program that holds it open the
// same way keeps the journal from both, and the file stays as it was.

#include "JournalFileFixture.h"

#include <windows.h>

using journal::InMemoryJournal;
using testsupport::readFile;
using testsupport::writeFile;
using namespace journalfiletest;

namespace {

// Holds a file open without sharing, as another program may.
class HeldFile {
public:
    explicit HeldFile(const wchar_t* name, DWORD access = GENERIC_READ)
        : handle_(CreateFileW(name, access, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile() {
        if (held()) {
            CloseHandle(handle_);
        }
    }
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

TEST_F(JournalFile, FileHeldWithoutSharingIsLeftAsItWas) {
    writeFile("research.txt", kOld);
    InMemoryJournal journal{"new journal\r\n"};
    {
        const HeldFile held(L"research.txt");
        ASSERT_TRUE(held.held());
        EXPECT_EQ(errorOf([&] { writeJournalFile(journal); }), kCreateError);
        EXPECT_EQ(errorOf([&] { loadJournalFile(journal); }), kOpenError);
    }
    EXPECT_EQ(journal.text(), "new journal\r\n");
    EXPECT_EQ(readFile("research.txt"), kOld);
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"research.txt"});
}

TEST_F(JournalFile, ReadOnlyFileIsNotReplaced) {
    writeFile("research.txt", kOld);
    ASSERT_TRUE(SetFileAttributesW(L"research.txt", FILE_ATTRIBUTE_READONLY));
    InMemoryJournal journal{"new journal\r\n"};
    EXPECT_EQ(errorOf([&] { writeJournalFile(journal); }), kCreateError);
    SetFileAttributesW(L"research.txt", FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(readFile("research.txt"), kOld);
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"research.txt"});
}

// A save in progress holds its temporary file without sharing; a save meanwhile leaves it.
TEST_F(JournalFile, SaveLeavesTheTemporaryFileOfARunningSaveAlone) {
    const std::string name = ".research.txt.00000000deadbeef.tmp";
    writeFile(name, "half");
    {
        const HeldFile held(L".research.txt.00000000deadbeef.tmp", GENERIC_WRITE);
        ASSERT_TRUE(held.held());
        writeJournalFile(InMemoryJournal{"first"});
        EXPECT_EQ(directoryEntries(), (std::vector<std::string>{name, "research.txt"}));
    }
    writeJournalFile(InMemoryJournal{"second"});
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"research.txt"});
    EXPECT_EQ(readFile("research.txt"), "second");
}

} // namespace
