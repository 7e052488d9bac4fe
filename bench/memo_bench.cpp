// The journal through the window's memo: load, save, the first save after an edit and one
// appended measurement for 1, 10 and 30 MB journals, each beside its floor: the text edit's
// own setPlainText of the same text, writing the same bytes, and the same append to an empty
// memo. Then the window's responsiveness while typing into a long journal with the recovery
// copy on, beside typing into a short one and into the stock text edit; "Итоги…" on a long
// journal against its goal in time; and the resident memory of the program with a
// long journal loaded, beside a bare text edit holding the same text.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

#include "memo/JournalMemo.h"
#include "MemoBytes.h"
#include "recovery/RecoveryCopy.h"
#include "totals/TotalsWindow.h"
#include "BenchSupport.h"
#include "ProbeRun.h"
#include "Ratios.h"
#include "journal/JournalFile.h"
#include "journal/Recorder.h"

namespace fs = std::filesystem;

namespace {

using bench::FixedClock;
using bench::journalOfSize;
using bench::kMegabyte;
using bench::rawWrite;

// A memo as the window has it: shown, 400 by 244 pixels.
struct ShownMemo {
    TMemo memo;
    JournalSession session{memo.documentMaker()};
    ShownMemo() {
        memo.showSession(session);
        memo.resize(400, 244);
        memo.show();
        QCoreApplication::processEvents();
    }
};

// Times loads of a journal of state.range(0) megabytes, each into a fresh shown memo that
// `prepare` sets up first, untimed.
template <class Prepare> void timeLoads(benchmark::State& state, Prepare prepare) {
    const std::string bytes = journalOfSize(state.range(0) * kMegabyte);
    bench::writeJournalFile(journal::InMemoryJournal{bytes});
    for (auto _ : state) {
        state.PauseTiming();
        auto shown = std::make_unique<ShownMemo>();
        prepare(shown->session, bytes);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        bench::loadJournalFile(shown->session,
                               [](JournalSession& session, std::string read) { memotest::show(session, std::move(read)); });
        QCoreApplication::processEvents();
        state.PauseTiming();
        shown.reset();
        state.ResumeTiming();
    }
}

// A load into a memo nobody has touched: the history begins with it.
void BM_MemoLoad(benchmark::State& state) {
    timeLoads(state, [](JournalSession&, const std::string&) {});
}

// A load over an edited journal of the same size: the journal before it stays in the history.
void BM_MemoLoadOverEdited(benchmark::State& state) {
    timeLoads(state, [](JournalSession& journal, const std::string& bytes) {
        memotest::show(journal, bytes);
        QTextCursor end(journal.document());
        end.movePosition(QTextCursor::End);
        end.insertText(QStringLiteral("edited"));
    });
}

// The text edit's own setPlainText, on a memo with the same settings, of text already
// decoded: all a load could cost without reading, decoding and keeping the bytes.
void BM_SetPlainText(benchmark::State& state) {
    const std::string bytes = journalOfSize(state.range(0) * kMegabyte);
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    ShownMemo shown;
    QPlainTextEdit& edit = shown.memo;
    for (auto _ : state) {
        edit.setPlainText(text);
        QCoreApplication::processEvents();
        state.PauseTiming();
        edit.clear();
        state.ResumeTiming();
    }
}

void BM_MemoSave(benchmark::State& state) {
    ShownMemo shown;
    memotest::show(shown.session, journalOfSize(state.range(0) * kMegabyte));
    for (auto _ : state) {
        bench::writeJournalFile(shown.session);
    }
}

// "Итоги…" on a long journal of measurements: from the command to the window painted with
// both tables, the journal read and added up.
void BM_TotalsWindow(benchmark::State& state) {
    ShownMemo shown;
    memotest::show(shown.session, journalOfSize(state.range(0) * kMegabyte));
    const bench::FixedClock clock;
    for (auto _ : state) {
        auto window = std::make_unique<TTotalsWindow>([&shown] { return shown.session.text(); },
                                                      [] { return journal::RecorderState{}; }, clock,
                                                      bench::russianSettings());
        window->show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

enum Where { kStart, kMiddle, kEnd };

// The first save after an edit at the start, in the middle or at the end: only the lines
// the edit touched are gathered back from the document.
void BM_MemoSaveAfterEdit(benchmark::State& state) {
    ShownMemo shown;
    memotest::show(shown.session, journalOfSize(state.range(0) * kMegabyte));
    const QTextDocument& doc = *shown.session.document();
    const int position = state.range(1) == kStart    ? 0
                         : state.range(1) == kMiddle ? doc.findBlockByNumber(doc.blockCount() / 2).position()
                                                     : doc.characterCount() - 1;
    for (auto _ : state) {
        QTextCursor cursor(shown.memo.document());
        cursor.setPosition(position);
        cursor.insertText(QStringLiteral("x"));
        bench::writeJournalFile(shown.session);
    }
}

void BM_RawWrite(benchmark::State& state) {
    const std::string bytes = journalOfSize(state.range(0) * kMegabyte);
    for (auto _ : state) {
        rawWrite(bytes);
    }
}

void BM_MemoAppend(benchmark::State& state) {
    ShownMemo shown;
    memotest::show(shown.session, journalOfSize(state.range(0) * kMegabyte));
    const FixedClock clock;
    for (auto _ : state) {
        shown.session.start("Опыт", clock.now());
        shown.session.stop(clock.now());
        QCoreApplication::processEvents();
    }
}

const std::vector<std::int64_t> kSizes{1, 10, 30};

struct Stalls {
    double longest; // milliseconds
    double p99;
};

// Types 200 letters, one every 20 ms, into a shown journal of about `size` bytes whose
// recovery copy is on, on its fifth line, in its middle or at its end, and then waits for the last copy. A timer ticking every
// millisecond measures how long the event loop was kept from it each time.
// With `stockEdit`, the text goes into the stock text edit set up as the memo is, with no
// copy: what typing costs there.
Stalls typingStalls(std::size_t size, Where where, bool stockEdit = false) {
    constexpr int kKeys = 200;
    ShownMemo shown;
    QPlainTextEdit stock;
    std::optional<RecoveryCopy> copy;
    QPlainTextEdit* edit = &shown.memo;
    if (stockEdit) {
        shown.memo.hide();
        stock.setLineWrapMode(shown.memo.lineWrapMode());
        stock.setWordWrapMode(shown.memo.wordWrapMode());
        stock.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        stock.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        stock.resize(shown.memo.size());
        stock.show();
        const std::string bytes = journalOfSize(size);
        stock.setPlainText(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
        edit = &stock;
    } else {
        memotest::show(shown.session, journalOfSize(size));
        copy.emplace(shown.session, fs::current_path() / "recovery");
    }
    const QTextDocument& doc = *edit->document();
    const int charactersBefore = doc.characterCount();
    QTextCursor caret(doc.findBlockByNumber(where == kStart ? 4 : where == kMiddle ? doc.blockCount() / 2 : 0));
    if (where == kEnd) {
        caret.movePosition(QTextCursor::End);
    }
    edit->setTextCursor(caret);
    QCoreApplication::processEvents();

    QEventLoop loop;
    QElapsedTimer clock;
    std::vector<double> gaps;
    qint64 last = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        gaps.push_back(static_cast<double>(now - last) / 1e6);
        last = now;
    });
    int typed = 0;
    QTimer typist;
    typist.setInterval(20);
    QObject::connect(&typist, &QTimer::timeout, [&] {
        QTest::keyClick(edit, static_cast<char>('a' + typed % 26));
        if (++typed == kKeys) {
            typist.stop();
            QTimer::singleShot(1500, &loop, &QEventLoop::quit); // the copy after the last key
        }
    });
    clock.start();
    heartbeat.start();
    typist.start();
    loop.exec();
    if (copy) {
        copy->waitForWrites();
    }
    if (typed != kKeys || doc.characterCount() != charactersBefore + kKeys ||
        (!stockEdit && memotest::serialize(shown.session).size() != journalOfSize(size).size() + kKeys)) {
        throw std::runtime_error("the typing went astray");
    }
    shown.session.markSaved(); // no copy left behind
    std::sort(gaps.begin(), gaps.end());
    return {gaps.back(), gaps[gaps.size() * 99 / 100]};
}

// Each typing case three times: the median run's figures, and the longest stall of all
// three beside them, so that one hiccup of the machine, which hits a short journal as
// often as a long one, neither decides a case nor goes unseen.
struct TypingCase {
    Stalls median;
    double worst;
};

TypingCase typingCase(std::size_t size, Where where, bool stockEdit = false) {
    std::vector<Stalls> runs;
    for (int run = 0; run < 3; ++run) {
        runs.push_back(typingStalls(size, where, stockEdit));
    }
    std::sort(runs.begin(), runs.end(), [](const Stalls& a, const Stalls& b) { return a.longest < b.longest; });
    std::vector<double> p99s;
    for (const Stalls& run : runs) {
        p99s.push_back(run.p99);
    }
    std::sort(p99s.begin(), p99s.end());
    return {{runs[1].longest, p99s[1]}, runs[2].longest};
}

void printTyping() {
    constexpr double kGoal = 16;
    std::printf("\n200 keys typed into a journal, recovery copy on: event-loop stalls, median of 3 (worst of 3)\n");
    std::printf("%-36s %20s %20s %8s %6s %20s\n", "measured / floor (1 kB journal)", "30 MB", "1 kB", "ratio", "goal",
                "stock edit 30 MB");
    for (const auto& [where, name] : {std::pair{kStart, "on line 5"}, {kMiddle, "in the middle"}, {kEnd, "at the end"}}) {
        const TypingCase floor = typingCase(1024, where);
        const TypingCase measured = typingCase(30 * kMegabyte, where);
        const TypingCase stock = typingCase(30 * kMegabyte, where, true);
        std::printf("%-36s %8.2fms (%7.2fms) %8.2fms (%7.2fms) %8.2f %4.0fms %8.2fms (%7.2fms)%s\n",
                    (std::string("longest stall, ") + name).c_str(), measured.median.longest, measured.worst,
                    floor.median.longest, floor.worst, measured.median.longest / floor.median.longest, kGoal,
                    stock.median.longest, stock.worst, measured.median.longest > kGoal ? "  OVER" : "");
        std::printf("%-36s %8.2fms %11s %8.2fms %11s %8.2f %6s %8.2fms\n",
                    (std::string("99th percentile, ") + name).c_str(), measured.median.p99, "", floor.median.p99, "",
                    measured.median.p99 / floor.median.p99, "", stock.median.p99);
    }
}

double medianResidentMb(const std::string& probe, const std::string& mode) {
    std::vector<double> runs;
    for (int run = 0; run < 3; ++run) {
        runs.push_back(std::stod(bench::probeOutput(probe, {mode})) / 1024);
    }
    std::sort(runs.begin(), runs.end());
    return runs[1];
}

// The program with a 30 MB journal loaded beside text edits holding the same text, each in a
// process of its own; medians of three.
void printMemory(const std::string& probe) {
    constexpr double kGoal = 1.1;
    journal::InMemoryJournal file{journalOfSize(30 * kMegabyte)};
    bench::writeJournalFile(file);
    const double program = medianResidentMb(probe, "program");
    const double history = medianResidentMb(probe, "program-history");
    std::printf("\n%-44s %12s %12s %8s %6s\n", "resident memory, 30 MB journal loaded", "program", "floor", "ratio",
                "goal");
    for (const auto& [floorName, mode] : {std::pair{"floor: bare QPlainTextEdit", "bare"},
                                          std::pair{"floor: QPlainTextEdit set up as the memo", "like-memo"}}) {
        const double floor = medianResidentMb(probe, mode);
        std::printf("%-44s %10.1fMB %10.1fMB %8.2f %6.2f%s\n", floorName, program, floor, program / floor, kGoal,
                    program / floor > kGoal ? "  OVER" : "");
    }
    constexpr double kHistoryGoal = 1.5;
    std::printf("%-44s %10.1fMB %10.1fMB %8.2f %6.2f%s\n", "load, edit, load, edit, load; floor: one load", history,
                program, history / program, kHistoryGoal, history / program > kHistoryGoal ? "  OVER" : "");
}

} // namespace

BENCHMARK(BM_MemoLoad)->ArgsProduct({kSizes})->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_MemoLoadOverEdited)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_SetPlainText)->ArgsProduct({kSizes})->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_MemoSave)->ArgsProduct({kSizes})->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_MemoSaveAfterEdit)->ArgsProduct({kSizes, {kStart, kMiddle, kEnd}})->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_RawWrite)->ArgsProduct({kSizes})->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_TotalsWindow)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_MemoAppend)->Arg(0)->ArgsProduct({kSizes})->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    const std::string probe = fs::absolute(fs::path(argv[0]).parent_path() / "memo_memory_probe").string();
    QApplication application(argc, argv);
    const fs::path scratch = fs::temp_directory_path() / "timejournal-memo-bench";
    fs::create_directories(scratch);
    fs::current_path(scratch);

    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto name = [](std::string benchmark, std::initializer_list<std::int64_t> args) {
        for (std::int64_t arg : args) {
            benchmark.append("/").append(std::to_string(arg));
        }
        return benchmark.append("/repeats:3/real_time");
    };
    std::vector<bench::RatioReporter::Pair> pairs;
    for (std::int64_t size : kSizes) {
        pairs.push_back({name("BM_MemoLoad", {size}), name("BM_SetPlainText", {size}), 1.15});
        if (size == 30) {
            pairs.push_back({name("BM_MemoLoadOverEdited", {size}), name("BM_MemoLoad", {size}), 1.15});
        }
        pairs.push_back({name("BM_MemoSave", {size}), name("BM_RawWrite", {size}), 1.5});
        for (std::int64_t where : {kStart, kMiddle, kEnd}) {
            pairs.push_back({name("BM_MemoSaveAfterEdit", {size, where}), name("BM_RawWrite", {size}), 1.5});
        }
        pairs.push_back({name("BM_MemoAppend", {size}), name("BM_MemoAppend", {0}), 1.5});
    }
    reporter.printRatios(pairs);
    reporter.printTimeGoal(name("BM_TotalsWindow", {30}), 0.5);
    printTyping();
    printMemory(probe);
    benchmark::Shutdown();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(scratch);
}
