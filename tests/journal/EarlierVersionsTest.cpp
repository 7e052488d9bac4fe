// Earlier versions: the same bytes kept once, the bounds, and files that are not versions.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "JournalFileFixture.h"
#include "TestSupport.h"
#include "journal/EarlierVersions.h"

namespace fs = std::filesystem;
using journal::EarlierVersion;
using journal::EarlierVersions;
using journal::VersionReason;
using std::chrono::hours;

namespace {

struct EarlierVersionsTest : journalfiletest::JournalFileWithVersions {};

TEST_F(EarlierVersionsTest, TheSameBytesAreKeptOnceAndCountFromTheLastTime) {
    // Versions are timed to the millisecond.
    const auto t0 = std::chrono::floor<std::chrono::milliseconds>(journal::VersionClock::now());
    versions.keep("first\r\n", VersionReason::Load, t0);
    versions.keep("second\r\n", VersionReason::Save, t0 + hours(1));
    versions.keep("first\r\n", VersionReason::Save, t0 + hours(2));
    const std::vector<EarlierVersion> listed = versions.list();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(versions.read(listed[0]), "first\r\n");
    EXPECT_EQ(listed[0].keptAt, t0 + hours(2));
    EXPECT_EQ(listed[0].reason, VersionReason::Load); // as first kept
    EXPECT_EQ(versions.read(listed[1]), "second\r\n");

    // Another folder's journal with the same bytes is its own version, and not listed here.
    EarlierVersions other(directory, scratch.path() / "other");
    other.keep("first\r\n", VersionReason::Save, t0 + hours(3));
    EXPECT_EQ(versions.list().size(), 2u);
    EXPECT_EQ(other.list().size(), 1u);
    EXPECT_EQ(versions.listAll().size(), 3u);
}

TEST_F(EarlierVersionsTest, BoundsKeepRecentOnesAndTheNewestPerFolderWithinTheTotalSize) {
    const journal::VersionBounds bounds{hours(24 * 30), 3, 1000};
    EarlierVersions here(directory, scratch.path(), bounds);
    EarlierVersions there(directory, scratch.path() / "there", bounds);
    const auto now = journal::VersionClock::now();
    const auto t0 = now - hours(24 * 100);
    // Five old ones here, one old one there: past 30 days only the newest three of a folder
    // stay, and the only one of another folder.
    for (int i = 0; i < 5; ++i) {
        here.keep("old " + std::to_string(i), VersionReason::Save, t0 + hours(i));
    }
    there.keep("old there", VersionReason::Save, t0);
    here.prune(now);
    EXPECT_EQ(here.list().size(), 3u);
    EXPECT_EQ(here.read(here.list().back()), "old 2");
    EXPECT_EQ(there.list().size(), 1u);

    // Recent ones all stay, however many.
    for (int i = 0; i < 6; ++i) {
        here.keep("new " + std::to_string(i), VersionReason::Save, now - hours(6 - i));
    }
    EXPECT_EQ(here.list().size(), 6u);
    EXPECT_EQ(there.list().size(), 1u);

    // Past the total size the oldest go first, recent or not; never the newest of all.
    here.keep(std::string(980, 'x'), VersionReason::Save, now);
    std::vector<EarlierVersion> left = here.listAll();
    std::uintmax_t total = 0;
    for (const EarlierVersion& v : left) {
        total += v.size;
    }
    EXPECT_LE(total, 1000u);
    EXPECT_EQ(here.read(left.front()), std::string(980, 'x'));
    EXPECT_EQ(here.read(left.back()), "new 2"); // the older ones went, oldest first
    here.keep(std::string(2000, 'y'), VersionReason::Save, now + hours(1));
    ASSERT_EQ(here.listAll().size(), 1u);
    EXPECT_EQ(here.list().front().size, 2000u);
}

// The size cap across folders: once all the versions kept by age and count pass it, the
// oldest go first, whatever folder they belong to, until the rest fit; the newest of all
// stays, however large.
TEST_F(EarlierVersionsTest, PastTheSizeCapTheOldestGoFirstInEveryFolder) {
    struct Version {
        std::string label;
        bool here; // or another folder
        std::chrono::minutes age;
        std::size_t size;
    };
    const auto days = [](int n) { return std::chrono::minutes(n * 24 * 60); };
    const struct {
        const char* name;
        std::vector<Version> versions; // in the order kept
        std::uintmax_t cap;
        std::vector<std::string> staying; // newest first
    } cases[] = {
        {"this folder's old ones go before another folder's new ones",
         {{"here-50d", true, days(50), 10}, {"here-45d", true, days(45), 10}, {"there-40m", false, std::chrono::minutes(40), 95},
          {"there-20m", false, std::chrono::minutes(20), 95}, {"there-2m", false, std::chrono::minutes(2), 95}},
         250,
         {"there-2m", "there-20m"}},
        {"whatever the folder, by age alone",
         {{"there-3d", false, days(3), 100}, {"here-2d", true, days(2), 100}, {"there-1d", false, days(1), 100},
          {"here-1m", true, std::chrono::minutes(1), 100}},
         250,
         {"here-1m", "there-1d"}},
        {"the newest of all stays over the cap, alone",
         {{"here-1d", true, days(1), 10}, {"there-1m", false, std::chrono::minutes(1), 500}},
         100,
         {"there-1m"}},
        {"within the cap nothing goes",
         {{"here-40d", true, days(40), 10}, {"there-1d", false, days(1), 10}},
         20,
         {"there-1d", "here-40d"}},
    };
    const auto now = journal::VersionClock::now();
    for (const auto& c : cases) {
        testsupport::ScratchDirectory scratchOfCase;
        const fs::path folder = scratchOfCase.path() / "versions";
        const journal::VersionBounds bounds{hours(24 * 30), 20, c.cap};
        EarlierVersions here(folder, scratchOfCase.path() / "here", bounds);
        EarlierVersions there(folder, scratchOfCase.path() / "there", bounds);
        for (const Version& v : c.versions) {
            std::string bytes = v.label;
            bytes.resize(v.size, '.');
            (v.here ? here : there).keep(bytes, VersionReason::Save, now - v.age);
        }
        std::vector<std::string> staying;
        for (const EarlierVersion& v : here.listAll()) {
            const std::string bytes = here.read(v);
            staying.push_back(bytes.substr(0, bytes.find('.')));
        }
        EXPECT_EQ(staying, c.staying) << c.name;
    }
}

TEST_F(EarlierVersionsTest, DamagedOrForeignFilesAreNotVersions) {
    versions.keep("kept\r\n", VersionReason::Save);
    const fs::path kept = versions.list().front().file;
    fs::create_directories(directory);
    // Cut short, as by a full disk that the write did not report; another name; no header.
    const std::string whole = testsupport::readFile(kept);
    testsupport::writeFile(directory / ("0000000000000001-6.version"), whole.substr(0, whole.size() - 1));
    testsupport::writeFile(directory / "notes.txt", "kept\r\n");
    testsupport::writeFile(directory / ("0000000000000002-6.version"), "kept\r\n");
    EXPECT_EQ(keptBytes(), std::vector<std::string>{"kept\r\n"});
}

} // namespace
