// The journal through the window's memo: load, save and one appended measurement for 1, 10
// and 30 MB journals, each beside its floor: the text edit's own setPlainText of the same
// text, writing the same bytes, and the same append to an empty memo.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <filesystem>
#include <stdexcept>

#include "JournalMemo.h"
#include "BenchSupport.h"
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
    ShownMemo() {
        memo.resize(400, 244);
        memo.show();
        QCoreApplication::processEvents();
    }
};

void BM_MemoLoad(benchmark::State& state) {
    journal::InMemoryJournal file{journalOfSize(state.range(0) * kMegabyte)};
    journal::saveJournal(file);
    ShownMemo shown;
    for (auto _ : state) {
        journal::loadJournal(shown.memo);
        QCoreApplication::processEvents();
        state.PauseTiming();
        shown.memo.replaceText({});
        state.ResumeTiming();
    }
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
    shown.memo.replaceText(journalOfSize(state.range(0) * kMegabyte));
    for (auto _ : state) {
        journal::saveJournal(shown.memo);
    }
}

// The first save after an edit in the middle gathers the whole text back from the document.
void BM_MemoSaveAfterEdit(benchmark::State& state) {
    ShownMemo shown;
    shown.memo.replaceText(journalOfSize(state.range(0) * kMegabyte));
    QTextCursor cursor(shown.memo.document());
    for (auto _ : state) {
        cursor.insertText(QStringLiteral("x"));
        journal::saveJournal(shown.memo);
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
    shown.memo.replaceText(journalOfSize(state.range(0) * kMegabyte));
    const FixedClock clock;
    const journal::RegionalSettings settings;
    journal::MeasurementStart start;
    for (auto _ : state) {
        journal::toggleMeasurement("Start", "Опыт", clock, settings, shown.memo, start);
        journal::toggleMeasurement("Stop", "", clock, settings, shown.memo, start);
        QCoreApplication::processEvents();
    }
}

const std::vector<std::int64_t> kSizes{1, 10, 30};

} // namespace

BENCHMARK(BM_MemoLoad)->ArgsProduct({kSizes})->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_SetPlainText)->ArgsProduct({kSizes})->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_MemoSave)->ArgsProduct({kSizes})->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_MemoSaveAfterEdit)->ArgsProduct({kSizes})->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_RawWrite)->ArgsProduct({kSizes})->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_MemoAppend)->Arg(0)->ArgsProduct({kSizes})->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const fs::path scratch = fs::temp_directory_path() / "timejournal-memo-bench";
    fs::create_directories(scratch);
    fs::current_path(scratch);

    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto name = [](const std::string& benchmark, std::int64_t arg) {
        return benchmark + "/" + std::to_string(arg) + "/repeats:3/real_time";
    };
    std::vector<bench::RatioReporter::Pair> pairs;
    for (std::int64_t size : kSizes) {
        pairs.push_back({name("BM_MemoLoad", size), name("BM_SetPlainText", size), 1.15});
        pairs.push_back({name("BM_MemoSave", size), name("BM_RawWrite", size), 1.5});
        pairs.push_back({name("BM_MemoSaveAfterEdit", size), name("BM_RawWrite", size), 1.5});
        pairs.push_back({name("BM_MemoAppend", size), name("BM_MemoAppend", 0), 1.5});
    }
    reporter.printRatios(pairs);
    benchmark::Shutdown();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(scratch);
}
