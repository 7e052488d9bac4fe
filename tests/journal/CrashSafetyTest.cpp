// Saves killed at random moments: whatever moment the process dies, research.txt must hold
// one whole journal, never a mix or a cut one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <regex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "journal/EarlierVersions.h"
#include "journal/JournalFile.h"
#include "journal/JournalKeeper.h"

namespace fs = std::filesystem;
using testsupport::ScratchDirectory;

namespace {

using Clock = std::chrono::steady_clock;

// Journal-like lines whose bytes differ from one journal to the other at every line, so
// that a file made of pieces of both, or cut short, never equals either.
std::string journalOf(const char* name, std::size_t size) {
    std::string bytes;
    bytes.reserve(size + 64);
    for (unsigned line = 0; bytes.size() < size; ++line) {
        char text[64];
        std::snprintf(text, sizeof text, "%s %07u начало: 23.03.2011 09:05:07\r\n", name, line);
        bytes += text;
    }
    bytes.resize(size);
    return bytes;
}

// Independent of the code under test. The buffer is reused because fresh memory for
// megabytes costs more than the kills themselves on some virtual machines.
bool readInto(const char* path, std::string& bytes) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return false;
        }
        throw std::runtime_error(std::string("cannot open ") + path);
    }
    struct stat info {};
    ::fstat(fd, &info);
    bytes.resize(std::max(bytes.size(), static_cast<std::size_t>(info.st_size) + 1));
    std::size_t filled = 0;
    for (ssize_t got; (got = ::read(fd, bytes.data() + filled, bytes.size() - filled)) > 0;) {
        filled += static_cast<std::size_t>(got);
        if (filled == bytes.size()) {
            bytes.resize(bytes.size() * 2);
        }
    }
    ::close(fd);
    bytes.resize(filled);
    return true;
}

int roundsFromEnvironment(int normal) {
    if (const char* forced = std::getenv("TIMEJOURNAL_CRASH_ROUNDS")) {
        return std::max(1, std::atoi(forced));
    }
#if defined(__SANITIZE_ADDRESS__)
    // Each round forks a process that carries the sanitizer's whole shadow memory.
    return std::max(1, normal / 2);
#else
    return normal;
#endif
}

// Counts what killed saves left behind. Every save first removes what earlier killed saves
// left, so at most the one just killed may have left its temporary file. Anything else in
// the directory besides research.txt is a fault of its own.
int countLeftovers() {
    static const std::regex temporary(R"(\.research\.txt\.[0-9a-f]{16}\.tmp)");
    int count = 0;
    for (const auto& entry : fs::directory_iterator(fs::current_path())) {
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, temporary)) {
            ++count;
        } else if (name != "research.txt") {
            ADD_FAILURE() << "unexpected file " << name;
        }
    }
    if (count > 1) {
        ADD_FAILURE() << count << " temporary files: the saves after a kill did not remove the older ones";
    }
    return count;
}

// Saves the two journals in turn, forever, and tells the parent through `progress` when
// each save begins ('s') and when it has returned ('e').
[[noreturn]] void saveForever(const std::string* first, const std::string* second, int progress) {
    for (std::uint64_t save = 0;; ++save) {
        const std::string& bytes = save % 2 == 0 ? *first : *second;
        if (::write(progress, "s", 1) != 1) {
            ::_exit(3);
        }
        try {
            journal::writeFileAtomically("research.txt", bytes, "research.txt");
        } catch (...) {
            ::_exit(2);
        }
        if (::write(progress, "e", 1) != 1) {
            ::_exit(3);
        }
    }
}

struct Tally {
    int rounds = 0;
    int killedInsideASave = 0;
    int killedSaveHadTakenEffect = 0; // killed between its rename and its return
    int absent = 0, withA = 0, withB = 0;
    int leftovers = 0;
};

struct CrashSafety : testing::Test {
    ScratchDirectory scratch;
    const std::string a = journalOf("A", 6 * 1024 * 1024 + 13);
    const std::string b = journalOf("B", 4 * 1024 * 1024 + 501);
    std::mt19937_64 random{20110323};
    // research.txt as last read; null when there was none.
    std::string foundBytes;
    const std::string* found = nullptr;

    void readResearchFile() {
        found = !readInto("research.txt", foundBytes) ? nullptr
                : foundBytes == a                     ? &a
                : foundBytes == b                     ? &b
                                                      : &foundBytes;
    }

    std::string describe(const std::string* state) const {
        return !state        ? "no file"
               : state == &a ? "journal A"
               : state == &b ? "journal B"
                             : "other bytes (" + std::to_string(state->size()) + " bytes)";
    }

    // Time for one save of the larger journal, so that the kills spread over whole saves
    // on a fast machine as on a slow one: the median of a few, as a busy disk makes single
    // saves wander.
    Clock::duration saveTime() {
        std::vector<Clock::duration> times;
        for (int save = 0; save < 3; ++save) {
            const auto start = Clock::now();
            journal::writeFileAtomically("research.txt", a, "research.txt");
            times.push_back(Clock::now() - start);
        }
        fs::remove("research.txt");
        std::sort(times.begin(), times.end());
        return times[1];
    }

    // One round: a child saves, the first journal it writes being the one research.txt
    // does not hold, and is killed after a random wait below `span`. The file must be as
    // the last save that returned left it, or as the killed one would have.
    void killOneRound(Clock::duration span, Tally& tally) {
        const std::string* before = found;
        const std::string* first = before == &a ? &b : &a;
        const std::string* second = first == &a ? &b : &a;
        const auto wait = std::chrono::nanoseconds(std::uniform_int_distribution<std::int64_t>(
            0, std::chrono::nanoseconds(span).count())(random));

        int progress[2];
        ASSERT_EQ(::pipe(progress), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(progress[0]);
            saveForever(first, second, progress[1]);
        }
        ::close(progress[1]);
        std::this_thread::sleep_for(wait);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        std::string reports;
        char buffer[256];
        for (ssize_t got; (got = ::read(progress[0], buffer, sizeof buffer)) > 0;) {
            reports.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(progress[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the saving child ended by itself, status " << status;

        const auto begun = std::count(reports.begin(), reports.end(), 's');
        const auto finished = std::count(reports.begin(), reports.end(), 'e');
        const auto nthSave = [&](long n) { return n % 2 == 0 ? first : second; };
        const std::string* lastReturned = finished > 0 ? nthSave(finished - 1) : before;
        const bool insideASave = begun > finished;
        readResearchFile();

        const bool killedSaveDone = insideASave && found == nthSave(finished);
        if (found != lastReturned && !killedSaveDone) {
            ADD_FAILURE() << "after " << finished << " finished saves, killed "
                          << (insideASave ? "inside" : "between") << " saves after "
                          << std::chrono::duration_cast<std::chrono::microseconds>(wait).count()
                          << " µs: research.txt holds " << describe(found) << ", expected "
                          << describe(lastReturned)
                          << (insideASave ? " or " + describe(nthSave(finished)) : "");
        }
        ++tally.rounds;
        tally.killedInsideASave += insideASave;
        tally.killedSaveHadTakenEffect += killedSaveDone;
        tally.absent += !found;
        tally.withA += found == &a;
        tally.withB += found == &b;
        tally.leftovers += countLeftovers();
    }
};

TEST_F(CrashSafety, KilledSaveLeavesOneWholeJournal) {
    const Clock::duration oneSave = saveTime();
    struct Scenario {
        const char* name;
        bool fileBefore;    // false: every round is the very first save
        double spanInSaves; // the kill comes after a random wait up to this many saves
        int rounds;
        std::chrono::seconds budget; // fewer rounds where saves are slow
    };
    const Scenario scenarios[] = {
        {"replacing a journal", true, 2.5, roundsFromEnvironment(120), std::chrono::seconds{14}},
        {"first save", false, 4.0, roundsFromEnvironment(40), std::chrono::seconds{5}},
    };

    const auto start = Clock::now();
    Tally all;
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        const auto span =
            std::chrono::duration_cast<Clock::duration>(oneSave * scenario.spanInSaves);
        Tally tally;
        if (scenario.fileBefore) {
            testsupport::writeFile("research.txt", a);
        }
        readResearchFile();
        const auto deadline = Clock::now() + scenario.budget;
        for (int round = 0; round < scenario.rounds && Clock::now() < deadline && !HasFailure();
             ++round) {
            // A busy machine may make saves much slower than those measured: until the file
            // has been found in both states, the kills may come later each round.
            const bool bothSeen = tally.withA > 0 && tally.withB > 0;
            killOneRound(scenario.fileBefore && !bothSeen ? span * (1 + round / 4) : span, tally);
            if (!scenario.fileBefore) {
                fs::remove("research.txt");
                found = nullptr;
            }
        }
        fs::remove("research.txt");
        std::printf(
            "%s: %d kills, %d inside a save (%d of those after its rename); found no file %d, "
            "A %d, B %d; temporary files left by killed saves: %d\n",
            scenario.name, tally.rounds, tally.killedInsideASave, tally.killedSaveHadTakenEffect,
            tally.absent, tally.withA, tally.withB, tally.leftovers);
        all.rounds += tally.rounds;
        all.leftovers += tally.leftovers;
        if (HasFailure()) {
            return;
        }
        // Kills that land between saves prove nothing, so most must land inside one; and when
        // replacing, the file must have been found in both states, or no save got far enough
        // to matter. (A first save that never finishes before its kill still proves that no
        // short file appears.)
        EXPECT_GE(tally.killedInsideASave * 2, tally.rounds);
        if (scenario.fileBefore) {
            EXPECT_GE((tally.withA > 0) + (tally.withB > 0), 2);
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("one save of %zu bytes: %.1f ms; %d kills in %.1f s\n", a.size(),
                std::chrono::duration<double, std::milli>(oneSave).count(), all.rounds, seconds);
    // A killed save cannot remove its own temporary file, only the next save can; the count
    // shows how often there was one to remove.
    RecordProperty("kills", all.rounds);
    RecordProperty("leftover_temporary_files", all.leftovers);
}

// Saves that each keep the journal they replace, killed at random moments: research.txt is
// always one whole journal, every earlier version is whole, and the journal a save replaced
// is among them as soon as the replacement can be seen.
TEST(CrashSafetyOfVersions, KilledSaveKeepsTheReplacedJournalWhole) {
    ScratchDirectory scratch;
    const fs::path directory = scratch.path() / "versions";
    // Journal n begins with its own number, so that any file can be told apart and checked.
    const auto journalNumbered = [](unsigned n) {
        return "J" + std::to_string(n) + "\r\n" + journalOf(("J" + std::to_string(n)).c_str(), 1024 * 1024);
    };
    const auto numberOf = [](const std::string& bytes) -> unsigned {
        return bytes.starts_with("J") ? static_cast<unsigned>(std::strtoul(bytes.c_str() + 1, nullptr, 10)) : 0;
    };
    const auto saveOnce = [&](unsigned n) {
        journal::EarlierVersions versions(directory, scratch.path(), {std::chrono::hours(1), 2, 6u << 20});
        journal::JournalKeeper(versions).save(journal::InMemoryJournal(journalNumbered(n)));
    };
    const auto start = Clock::now();
    saveOnce(1);
    saveOnce(2);
    const auto oneSave = (Clock::now() - start) / 2;

    std::mt19937_64 random{20111224};
    unsigned held = 2;
    const int rounds = roundsFromEnvironment(40);
    int replacedWhileKilled = 0;
    for (int round = 1; round <= rounds && !testing::Test::HasFailure(); ++round) {
        const unsigned base = static_cast<unsigned>(round) * 1000;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                for (unsigned n = base;; ++n) {
                    saveOnce(n);
                }
            } catch (...) {
                ::_exit(2);
            }
        }
        // A busy machine may make saves slower than the first two were: until a kill has come
        // after a replacement, the child is given longer each round.
        const auto longest = oneSave * (replacedWhileKilled == 0 ? 3 + round : 3);
        std::this_thread::sleep_for(std::chrono::nanoseconds(std::uniform_int_distribution<std::int64_t>(
            0, std::chrono::nanoseconds(longest).count())(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself, status " << status;

        const std::string file = testsupport::readFile("research.txt");
        const unsigned now = numberOf(file);
        ASSERT_EQ(file, journalNumbered(now)) << "round " << round << ": research.txt is not one whole journal";
        ASSERT_TRUE(now == held || now >= base) << "round " << round << ": research.txt holds J" << now;
        journal::EarlierVersions versions(directory, scratch.path());
        std::vector<unsigned> kept;
        for (const journal::EarlierVersion& version : versions.list()) {
            const std::string bytes = versions.read(version);
            kept.push_back(numberOf(bytes));
            ASSERT_EQ(bytes, journalNumbered(kept.back())) << "round " << round << ": a version is not whole";
        }
        if (now != held) {
            ++replacedWhileKilled;
            const unsigned replaced = now == base ? held : now - 1;
            EXPECT_NE(std::find(kept.begin(), kept.end(), replaced), kept.end())
                << "round " << round << ": J" << replaced << " was replaced by J" << now << " but not kept";
        }
        held = now;
    }
    // Killed saves leave temporary files, of versions too; the next save leaves none.
    const auto temporaries = [&] {
        int count = 0;
        for (const fs::path& folder : {directory, scratch.path()}) {
            for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
                count += entry.path().filename().string().ends_with(".tmp");
            }
        }
        return count;
    };
    const int left = temporaries();
    saveOnce(held + 1);
    EXPECT_EQ(temporaries(), 0);
    std::printf("%d kills, %d after research.txt was replaced at least once, %d temporary files left by them\n", rounds,
                replacedWhileKilled, left);
    EXPECT_GT(replacedWhileKilled, 0);
}

} // namespace
