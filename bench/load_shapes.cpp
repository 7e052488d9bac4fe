// What a file's shape costs a load: files of many short lines, of long lines and of random
// bytes, each shown through the window's loading path (read aside, prepared a slice at a time,
// shown, painted) in a process of its own, its time and resident memory beside a clean journal
// of the same size measured in the same run. The show limits come from these figures: what
// they let through loads within about twice a clean journal of its size, or within a few
// seconds; "refused" says the limits turn the file away before anything changes.
//
//   load_shapes            every case, printed beside its floor
//   load_shapes probe      one load of research.txt in the current folder: "ms kB"
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "BenchSupport.h"
#include "ProbeRun.h"
#include "Resident.h"
#include "Unit1.h"
#include "loading/JournalLoading.h"
#include "memo/JournalMemo.h"
#include "journal/JournalFile.h"
#include "journal/ShowLimits.h"

namespace fs = std::filesystem;

namespace {

using bench::kMegabyte;

// Loads research.txt as Загрузить does, with the show limits left out so that files past
// them are measured too, then paints; prints the milliseconds and the resident kilobytes.
int probe(int& argc, char** argv) {
    QApplication application(argc, argv);
    bench::FixedClock clock;
    TForm1 form(clock, journal::RegionalSettings{}, fs::current_path() / "data" / "recovery");
    Form1 = &form;
    form.show();
    QCoreApplication::processEvents();
    JournalLoading& loading = *form.findChild<JournalLoading*>();
    QTimer::singleShot(0, [&] {
        QElapsedTimer elapsed;
        elapsed.start();
        std::optional<std::string> bytes = loading.readAside(
            [] { return journal::readWholeFile(journal::kJournalFileName, journal::kJournalFileName); });
        form.session().replace(loading.prepare(std::move(*bytes)));
        form.Memo1->repaint();
        QCoreApplication::processEvents();
        std::printf("%.1f %ld\n", static_cast<double>(elapsed.nsecsElapsed()) / 1e6, bench::residentKb());
        std::fflush(stdout);
        form.session().markSaved();
        QCoreApplication::exit(0);
    });
    const int result = application.exec();
    Form1 = nullptr;
    return result;
}

struct Cost {
    double ms;
    double mb;
};

// research.txt holding `bytes`, loaded in a probe of its own; the median of `runs`.
Cost loadCost(const std::string& self, const std::string& bytes, int runs) {
    journal::writeFileAtomically(journal::kJournalFileName, bytes, journal::kJournalFileName);
    std::vector<Cost> costs;
    for (int run = 0; run < runs; ++run) {
        double ms = 0;
        long kb = 0;
        if (std::sscanf(bench::probeOutput(self, {"probe"}).c_str(), "%lf %ld", &ms, &kb) != 2) {
            throw std::runtime_error("the probe printed nothing");
        }
        costs.push_back({ms, static_cast<double>(kb) / 1024});
    }
    std::sort(costs.begin(), costs.end(), [](const Cost& a, const Cost& b) { return a.ms < b.ms; });
    return costs[costs.size() / 2];
}

std::string repeated(std::string_view line, std::size_t size) {
    std::string text;
    text.reserve(size + line.size());
    while (text.size() < size) {
        text += line;
    }
    return text;
}

std::string lineOf(std::size_t length) { return std::string(length, 'x') + "\r\n"; }

std::string randomBytes(std::size_t size) {
    std::string noise(size, '\0');
    std::mt19937_64 random(20261215);
    for (char& c : noise) {
        c = static_cast<char>(random());
    }
    return noise;
}

std::string lfJournal(std::size_t size) {
    std::string journal = bench::journalOfSize(size);
    std::erase(journal, '\r');
    return journal;
}

struct Case {
    const char* name;
    std::string bytes;
    int runs;
};

void printCases(const std::string& self) {
    std::printf("%-44s %8s %8s %9s %8s %9s %9s %8s %9s\n", "file", "MB", "lines", "ms", "MB res", "floor ms",
                "floor MB", "ratio", "limits");
    std::vector<Case> cases;
    cases.push_back({"clean journal, 1 MB", bench::journalOfSize(kMegabyte), 3});
    cases.push_back({"clean journal, 10 MB", bench::journalOfSize(10 * kMegabyte), 3});
    cases.push_back({"clean journal, 30 MB", bench::journalOfSize(30 * kMegabyte), 3});
    cases.push_back({"random bytes, 10 MB", randomBytes(10 * kMegabyte), 3});
    cases.push_back({"a clean journal with LF breaks, 30 MB", lfJournal(30 * kMegabyte), 1});
    for (const std::size_t lines : {250'000, 500'000, 1'000'000, 2'000'000}) {
        cases.push_back({"", repeated("\r\n", 2 * lines), lines > 1'000'000 ? 1 : 3});
    }
    cases.push_back({"", repeated("\n", 2'000'000), 1});
    cases.push_back({"", repeated(lineOf(8), 10 * kMegabyte), 1});
    for (const std::size_t length : {1024, 8192, 32768, 65536}) {
        cases.push_back({"", repeated(lineOf(length), 10 * kMegabyte), 1});
    }
    for (Case& c : cases) {
        const journal::JournalShape shape = journal::shapeOf(c.bytes);
        std::string name = c.name;
        if (name.empty()) {
            name = shape.longestLine == 0 ? std::to_string(shape.lines - 1) + " empty lines" +
                                                (c.bytes[0] == '\n' ? " (LF)" : " (CR LF)")
                                          : "lines of " + std::to_string(shape.longestLine) + " bytes";
        }
        const Cost cost = loadCost(self, c.bytes, c.runs);
        const Cost floor = loadCost(self, bench::journalOfSize(c.bytes.size()), 3);
        const bool refused = journal::refusalOf(shape, c.bytes.size(), TForm1::kShowLimits).has_value();
        const double ratio = cost.ms / floor.ms;
        std::printf("%-44s %8.1f %8zu %9.0f %8.0f %9.0f %9.0f %8.2f %9s%s\n", name.c_str(),
                    static_cast<double>(c.bytes.size()) / kMegabyte, shape.lines, cost.ms, cost.mb, floor.ms, floor.mb,
                    ratio, refused ? "refused" : "shown",
                    !refused && ratio > 2 && cost.ms > 3000 ? "  OVER" : "");
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "probe") {
        return probe(argc, argv);
    }
    const std::string self = fs::absolute(argv[0]).string();
    const fs::path scratch = fs::temp_directory_path() / "timejournal-load-shapes";
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    fs::current_path(scratch);
    // No recovery copies of other runs to offer here.
    setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    printCases(self);
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(scratch);
}
