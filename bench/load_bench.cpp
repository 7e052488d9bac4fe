// Whole journals replaced through the window, each beside its floor from the same run: a long
// load, with the window going on (the longest a 10 ms timer waited past its time) and its
// time beside the text edit's own setPlainText of the same text; a select-all edit of a long
// journal and its undo beside the same on a short one; memory after them, hostile files
// beside clean ones and the program's exit with a long journal beside an empty one, each in
// a process of its own.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "MemoBytes.h"
#include "BenchSupport.h"
#include "ProbeRun.h"
#include "Unit1.h"
#include "journal/JournalFile.h"
#include "memo/JournalMemo.h"

namespace fs = std::filesystem;

namespace {

using bench::journalOfSize;
using bench::kMegabyte;

// What one run of a command cost: its time, and the longest a 10 ms timer waited past its
// time meanwhile.
struct Cost {
    double ms;
    double longestGapMs;
};

// Runs `command` from the event loop, as a click does, while a 10 ms timer ticks.
Cost timeFromTheLoop(const std::function<void()>& command) {
    QEventLoop loop;
    QElapsedTimer clock;
    double longest = 0;
    qint64 last = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(10);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, static_cast<double>(now - last) / 1e6 - 10);
        last = now;
    });
    double ms = 0;
    QTimer::singleShot(20, [&] {
        const qint64 start = clock.nsecsElapsed();
        command();
        ms = static_cast<double>(clock.nsecsElapsed() - start) / 1e6;
        QTimer::singleShot(30, &loop, &QEventLoop::quit);
    });
    clock.start();
    heartbeat.start();
    loop.exec();
    return {ms, longest};
}

Cost median(std::vector<Cost> runs) {
    std::sort(runs.begin(), runs.end(), [](const Cost& a, const Cost& b) { return a.ms < b.ms; });
    Cost m = runs[runs.size() / 2];
    std::vector<double> gaps;
    for (const Cost& run : runs) {
        gaps.push_back(run.longestGapMs);
    }
    std::sort(gaps.begin(), gaps.end());
    m.longestGapMs = gaps[gaps.size() / 2];
    return m;
}

// The program's window in the current folder, shown, its recovery copies in a folder of its own.
struct Window {
    bench::FixedClock clock;
    TForm1 form{clock, journal::RegionalSettings{}, fs::current_path() / "data" / "recovery"};
    Window() {
        Form1 = &form;
        form.show();
        QCoreApplication::processEvents();
    }
    ~Window() {
        form.session().markSaved();
        Form1 = nullptr;
    }
};

// "Загрузить" of research.txt holding `bytes`, into a new window, three times.
Cost load(const std::string& bytes) {
    journal::writeFileAtomically("research.txt", std::vector<std::string_view>{bytes}, "research.txt");
    std::vector<Cost> runs;
    for (int run = 0; run < 3; ++run) {
        Window window;
        runs.push_back(timeFromTheLoop([&] { window.form.MenuItem2Click(); }));
        if (window.form.session().text().size() != bytes.size()) {
            throw std::runtime_error("the load went astray");
        }
    }
    return median(runs);
}

// The floor: the text edit's own setPlainText of the same text, decoded already, into an edit
// set up as the memo is.
Cost setPlainText(const std::string& bytes) {
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    std::vector<Cost> runs;
    for (int run = 0; run < 3; ++run) {
        QPlainTextEdit edit;
        edit.setLineWrapMode(QPlainTextEdit::WidgetWidth);
        edit.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit.resize(400, 244);
        edit.show();
        QCoreApplication::processEvents();
        runs.push_back(timeFromTheLoop([&] {
            edit.setPlainText(text);
            QCoreApplication::processEvents();
        }));
    }
    return median(runs);
}

void printLoads() {
    const std::string bytes = journalOfSize(30 * kMegabyte);
    const Cost loaded = load(bytes);
    const Cost floor = setPlainText(bytes);
    std::printf("\n%-52s %12s %12s %8s %10s\n", "30 MB journal, medians of 3", "measured", "floor", "ratio", "goal");
    std::printf("%-52s %10.1fms %10.1fms %8.2f %10s%s\n", "Загрузить, beside setPlainText", loaded.ms, floor.ms,
                loaded.ms / floor.ms, "1.15", loaded.ms / floor.ms > 1.15 ? "  OVER" : "");
    std::printf("%-52s %10.1fms %10.1fms %8s %10s%s\n", "longest wait of a 10 ms timer meanwhile", loaded.longestGapMs,
                floor.longestGapMs, "", "< 50ms", loaded.longestGapMs > 50 ? "  OVER" : "");
}

// Ctrl+A and a letter typed over a journal of `bytes`, then Ctrl+Z, each from the event
// loop; medians of three.
std::pair<Cost, Cost> typeOverAll(const std::string& bytes) {
    std::vector<Cost> typed, undone;
    for (int run = 0; run < 3; ++run) {
        Window window;
        TMemo& memo = *window.form.Memo1;
        memotest::show(window.form.session(), bytes);
        memo.setFocus();
        QTest::keyClick(&memo, Qt::Key_A, Qt::ControlModifier);
        QCoreApplication::processEvents();
        typed.push_back(timeFromTheLoop([&] {
            QTest::keyClick(&memo, Qt::Key_X);
            QCoreApplication::processEvents();
        }));
        undone.push_back(timeFromTheLoop([&] {
            QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
            QCoreApplication::processEvents();
        }));
        if (!window.form.session().holds(bytes)) {
            throw std::runtime_error("the undo went astray");
        }
    }
    return {median(typed), median(undone)};
}

void printTypeOverAll() {
    const auto [longTyped, longUndone] = typeOverAll(journalOfSize(30 * kMegabyte));
    const auto [shortTyped, shortUndone] = typeOverAll(journalOfSize(1024));
    std::printf("\n%-52s %12s %12s %8s %10s\n", "select all and type, medians of 3", "30 MB", "1 kB", "ratio",
                "goal");
    for (const auto& [name, measured, floor] : {std::tuple{"Ctrl+A, a letter", longTyped, shortTyped},
                                                 std::tuple{"its Ctrl+Z", longUndone, shortUndone}}) {
        const double ratio = measured.ms / floor.ms;
        std::printf("%-52s %10.2fms %10.2fms %8.2f %10s%s\n", name, measured.ms, floor.ms, ratio, "2 or < 50ms",
                    ratio > 2 && measured.ms > 50 ? "  OVER" : "");
    }
}

double medianOf(std::vector<double> runs) {
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

double residentMb(const std::string& probe, const std::string& mode) {
    std::vector<double> runs;
    for (int run = 0; run < 3; ++run) {
        runs.push_back(std::stod(bench::probeOutput(probe, {mode})) / 1024);
    }
    return medianOf(runs);
}

std::int64_t monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// From the window's close to the end of its process, in milliseconds; median of three.
double exitMs(const std::string& probe, const std::string& mode) {
    std::vector<double> runs;
    for (int run = 0; run < 3; ++run) {
        const std::int64_t closed = std::stoll(bench::probeOutput(probe, {mode}));
        runs.push_back(static_cast<double>(monotonicNs() - closed) / 1e6);
    }
    return medianOf(runs);
}

// Each in a program of its own, research.txt holding a 30 MB journal.
void printProcesses(const std::string& probe) {
    const std::string bytes = journalOfSize(30 * kMegabyte);
    journal::writeFileAtomically("research.txt", std::vector<std::string_view>{bytes}, "research.txt");
    const double once = residentMb(probe, "program");
    const double typedOver = residentMb(probe, "select-all");
    std::printf("\n%-52s %12s %12s %8s %10s\n", "30 MB journal, each in a process, medians of 3", "measured",
                "floor", "ratio", "goal");
    std::printf("%-52s %10.1fMB %10.1fMB %8.2f %10s%s\n", "memory: Ctrl+A, letter, Ctrl+Z; floor: loaded once",
                typedOver, once, typedOver / once, "1.2", typedOver / once > 1.2 ? "  OVER" : "");
    const double loaded = exitMs(probe, "exit");
    const double empty = exitMs(probe, "exit-empty");
    std::printf("%-52s %10.1fms %10.1fms %8s %10s%s\n", "close to end of process; floor: empty journal", loaded,
                empty, "", "+300ms", loaded - empty > 300 ? "  OVER" : "");
}

// 100 MB of random bytes beside 100 MB of a clean journal: "Загрузить" through the window,
// and the memory of a program that loaded it.
void printHostile(const std::string& probe) {
    const std::string clean = journalOfSize(100 * kMegabyte);
    std::string noise(clean.size(), '\0');
    std::mt19937_64 random(20261215);
    for (char& c : noise) {
        c = static_cast<char>(random());
    }
    std::printf("\n%-52s %12s %12s %8s %10s\n", "100 MB of random bytes, medians of 3", "random", "clean",
                "ratio", "goal");
    const Cost noiseLoad = load(noise);
    const double noiseMemory = residentMb(probe, "program");
    const Cost cleanLoad = load(clean);
    const double cleanMemory = residentMb(probe, "program");
    std::printf("%-52s %10.1fms %10.1fms %8.2f %10s%s\n", "Загрузить", noiseLoad.ms, cleanLoad.ms,
                noiseLoad.ms / cleanLoad.ms, "2", noiseLoad.ms / cleanLoad.ms > 2 ? "  OVER" : "");
    std::printf("%-52s %10.1fMB %10.1fMB %8.2f %10s%s\n", "memory with it loaded", noiseMemory, cleanMemory,
                noiseMemory / cleanMemory, "2", noiseMemory / cleanMemory > 2 ? "  OVER" : "");
}

} // namespace

int main(int argc, char** argv) {
    const std::string probe = fs::absolute(fs::path(argv[0]).parent_path() / "memo_memory_probe").string();
    QApplication application(argc, argv);
    const fs::path scratch = fs::temp_directory_path() / "timejournal-load-bench";
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    fs::current_path(scratch);
    printLoads();
    printTypeOverAll();
    printProcesses(probe);
    printHostile(probe);
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(scratch);
}
