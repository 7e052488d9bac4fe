#include "JournalFileFixture.h"

#include <thread>

namespace fs = std::filesystem;
using journal::InMemoryJournal;
using journal::JournalFileError;
using testsupport::readFile;
using testsupport::ScratchDirectory;
using testsupport::writeFile;
using namespace journalfiletest;

namespace {

// Counts replacements, so a test can tell "left untouched" from "rewritten with the same".
class SpyJournal : public journal::JournalStore {
public:
    InMemoryJournal inner;
    int replacements = 0;
    bool isEmpty() const override { return inner.isEmpty(); }
    bool endsWithLineBreak() const override { return inner.endsWithLineBreak(); }
    void appendAtEnd(std::string_view bytes) override { inner.appendAtEnd(bytes); }
    std::string text() const override { return inner.text(); }
    void replaceText(std::string bytes) {
        ++replacements;
        inner.replaceText(std::move(bytes));
    }
};

TEST_F(JournalFile, SaveAndLoadAreByteForByte) {
    std::string hostile = "Опыт\r\nbare lf\nbare cr\rnul\0 \xef\xbb\xbf bom \xff\xfe invalid"
                          " \xc2\xa0 \xe2\x80\xa8 \xe2\x80\xa9 no final break";
    hostile.push_back('\0');
    for (const std::string& bytes : {std::string{}, std::string("Опыт 1\r\n"), hostile}) {
        SpyJournal saved;
        saved.inner.replaceText(bytes);
        writeJournalFile(saved);
        EXPECT_EQ(readFile("research.txt"), bytes);

        SpyJournal loaded;
        loaded.inner.replaceText("something else");
        loadJournalFile(loaded);
        EXPECT_EQ(loaded.text(), bytes);

        // Loading what the journal already holds leaves it alone.
        loadJournalFile(loaded);
        EXPECT_EQ(loaded.replacements, 1);
    }
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"research.txt"});
}

TEST_F(JournalFile, SaveWritesAJournalKeptInPieces) {
    writeFile("research.txt", std::string(100'000, 'o'));
    const PiecedJournal pieced(kPieces);
    writeJournalFile(pieced);
    EXPECT_EQ(readFile("research.txt"), pieced.joined());
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"research.txt"});
}

TEST_F(JournalFile, SaveReplacesTheWholeOldFile) {
    writeFile("research.txt", std::string(10'000, 'x'));
    writeJournalFile(InMemoryJournal{"short"});
    writeJournalFile(InMemoryJournal{"second"});
    EXPECT_EQ(readFile("research.txt"), "second");
    writeJournalFile(InMemoryJournal{});
    EXPECT_EQ(fs::file_size("research.txt"), 0u);
}

TEST_F(JournalFile, NameTakenByADirectory) {
    fs::create_directory("research.txt");
    InMemoryJournal journal{kOld};
    EXPECT_EQ(errorOf([&] { writeJournalFile(journal); }), kCreateError);
    EXPECT_EQ(errorOf([&] { loadJournalFile(journal); }), kOpenError);
    EXPECT_EQ(journal.text(), kOld);
    EXPECT_TRUE(fs::is_empty("research.txt"));
}

TEST_F(JournalFile, MissingFileCannotBeLoaded) {
    InMemoryJournal journal{kOld};
    EXPECT_EQ(errorOf([&] { loadJournalFile(journal); }), kOpenError);
    EXPECT_EQ(journal.text(), kOld);
}

// Refused by a type of its own, which the window tells as a refusal rather than an error.
TEST_F(JournalFile, TooLargeFileIsRefused) {
    writeFile("research.txt", std::string(11, 'x'));
    InMemoryJournal journal{kOld};
    try {
        loadJournalFile(journal, 10);
        ADD_FAILURE() << "an 11-byte file was read under a limit of 10";
    } catch (const journal::JournalTooLarge& e) {
        EXPECT_EQ(e.limit(), 10u);
        EXPECT_STREQ(e.what(), "Файл «research.txt» не прочитан: он больше 10 байт, а читаются файлы не больше этого");
    }
    EXPECT_EQ(journal.text(), kOld);
    loadJournalFile(journal, 11);
    EXPECT_EQ(journal.text(), std::string(11, 'x'));
}

// What saves killed part-way leave goes at the next save, and only that: names that merely
// look alike are someone else's files.
TEST_F(JournalFile, SaveRemovesTemporaryFilesOfKilledSavesAndNothingElse) {
    const std::vector<std::string> leftovers{".research.txt.0123456789abcdef.tmp", ".research.txt.ffffffffffffffff.tmp"};
    const std::vector<std::string> others{
        "notes.txt",
        "research.txt.0123456789abcdef.tmp",  // not hidden
        ".research.txt.0123456789abcdeg.tmp", // not hexadecimal
        ".research.txt.ABCDEFABCDEFABCD.tmp", // not ours: we write lower case
        ".research.txt.0123456789abcde.tmp",  // one digit short
        ".research.txt.0123456789abcdef.tmp~",
        ".other.txt.0123456789abcdef.tmp",
    };
    for (const std::string& name : leftovers) {
        writeFile(name, "half a journal");
    }
    for (const std::string& name : others) {
        writeFile(name, "keep");
    }
    fs::create_directory(".research.txt.aaaaaaaaaaaaaaaa.tmp");

    writeJournalFile(InMemoryJournal{"new"});

    std::vector<std::string> expected = others;
    expected.push_back(".research.txt.aaaaaaaaaaaaaaaa.tmp");
    expected.push_back("research.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(directoryEntries(), expected);
    EXPECT_EQ(readFile("research.txt"), "new");
}

} // namespace

namespace {

// The window's thread and the recovery writer's save at once, into one folder: each file ends
// up whole with its own last bytes, and no temporary file is left (under ThreadSanitizer, no
// state is shared unguarded between them).
TEST_F(JournalFile, TwoThreadsSavingAtOnceInOneFolder) {
    constexpr int kSaves = 200;
    const auto saves = [](const std::string& name) {
        for (int i = 0; i < kSaves; ++i) {
            journal::writeFileAtomically(name, name + " " + std::to_string(i), name);
        }
    };
    std::thread window(saves, "research.txt");
    std::thread writer(saves, "copy.journal");
    window.join();
    writer.join();
    EXPECT_EQ(testsupport::readFile("research.txt"), "research.txt " + std::to_string(kSaves - 1));
    EXPECT_EQ(testsupport::readFile("copy.journal"), "copy.journal " + std::to_string(kSaves - 1));
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(".")) {
        EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
    }
}

} // namespace
