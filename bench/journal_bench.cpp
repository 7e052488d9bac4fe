// Save and load of research.txt beside writing and reading the same bytes directly, one
// appended measurement on a large journal beside the same on an empty one, and the
// measurements and totals of a long journal beside loading it, and another writer's change
// joined into it beside loading it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "BenchSupport.h"
#include "Ratios.h"
#include "journal/EarlierVersions.h"
#include "journal/JournalFile.h"
#include "journal/JournalJoin.h"
#include "journal/JournalKeeper.h"
#include "journal/DateTimeReading.h"
#include "journal/Measurements.h"
#include "journal/Recorder.h"

namespace fs = std::filesystem;

namespace {

using bench::FixedClock;
using bench::journalOfSize;
using bench::kMegabyte;
using bench::rawWrite;

// The floor of a load: the size is asked first, then one read fills a buffer of just that size. A
// missing file throws from `file_size`, and a read that brings fewer bytes throws too, so a
// partial read is never timed as a whole one.
std::string rawRead(const char* name) {
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    std::string bytes(fs::file_size(name), '\0');
    if (fd < 0 || ::read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("raw read failed");
    }
    ::close(fd);
    return bytes;
}

// `range(0)` is the size in megabytes. The journal is built before the loop, so only the write of
// research.txt is timed.
void BM_Save(benchmark::State& state) {
    const journal::InMemoryJournal journal{journalOfSize(state.range(0) * kMegabyte)};
    for (auto _ : state) {
        bench::writeJournalFile(journal);
    }
}

void BM_RawWrite(benchmark::State& state) {
    const std::string bytes = journalOfSize(state.range(0) * kMegabyte);
    for (auto _ : state) {
        rawWrite(bytes);
    }
}

// The everyday save, with earlier versions on: research.txt holds the journal as last saved,
// so nothing is kept, but the file is read to know that.
void BM_SaveWithVersions(benchmark::State& state) {
    const journal::InMemoryJournal journal{journalOfSize(state.range(0) * kMegabyte)};
    journal::EarlierVersions versions(fs::current_path() / "versions", fs::current_path());
    journal::JournalKeeper keeper(versions);
    // Written before the timing starts, so that even the first save finds its own bytes in
    // research.txt and not what an earlier benchmark left there.
    bench::writeJournalFile(journal);
    for (auto _ : state) {
        keeper.save(journal);
    }
    fs::remove_all("versions");
}

// A save that replaces a different journal of the same size, which is kept first.
void BM_SaveKeepingVersion(benchmark::State& state) {
    const std::string size = journalOfSize(state.range(0) * kMegabyte);
    const journal::InMemoryJournal journal{size};
    std::string other = size;
    // One byte differs and the size stays the same, so the two journals cannot be told apart by
    // length alone.
    other[0] = '#';
    journal::EarlierVersions versions(fs::current_path() / "versions", fs::current_path());
    journal::JournalKeeper keeper(versions);
    for (auto _ : state) {
        // Each save leaves research.txt equal to `journal`, and a second save over it would have
        // nothing to keep. With the clock stopped, the kept versions are removed and the other
        // journal is put back.
        state.PauseTiming();
        fs::remove_all("versions");
        bench::rawWrite(other);
        // `rawWrite` knows only the name raw.txt, so its file is renamed into place. Its bytes are
        // already synced by then, which keeps that flush out of the timed save.
        fs::rename("raw.txt", "research.txt");
        state.ResumeTiming();
        keeper.save(journal);
    }
    fs::remove_all("versions");
}

// Its floor: the same bytes written and synced twice.
void BM_RawWriteTwice(benchmark::State& state) {
    const std::string bytes = journalOfSize(state.range(0) * kMegabyte);
    for (auto _ : state) {
        // Two full writes, each with its own sync: one stands for the version kept, the other for
        // the journal saved.
        rawWrite(bytes);
        rawWrite(bytes);
    }
}

void BM_Load(benchmark::State& state) {
    bench::writeJournalFile(journal::InMemoryJournal{journalOfSize(state.range(0) * kMegabyte)});
    for (auto _ : state) {
        // A new, empty journal each time: `loadJournalFile` replaces the text only when the bytes
        // differ, so a journal used again would be compared and then left as it is.
        journal::InMemoryJournal journal;
        bench::loadJournalFile(journal);
        benchmark::DoNotOptimize(journal);
    }
}

void BM_RawRead(benchmark::State& state) {
    bench::writeJournalFile(journal::InMemoryJournal{journalOfSize(state.range(0) * kMegabyte)});
    for (auto _ : state) {
        benchmark::DoNotOptimize(rawRead("research.txt"));
    }
}

void BM_AppendMeasurement(benchmark::State& state) {
    // Lines of journal: three per measurement, about 36 bytes each. Room is reserved up front
    // so that both cases measure the append, not the string growing.
    std::string text;
    text.reserve(256 * kMegabyte);
    // An argument of 300,000 gives 300,000 * 36 = 10,800,000 bytes to start from; 0 gives an empty
    // text, as `journalOfSize` then adds no group at all.
    text += journalOfSize(static_cast<std::size_t>(state.range(0)) * 36);
    // Moved, as a copy need not carry the reserved room along. The journal is not reset between
    // iterations, so it grows by one measurement with each.
    journal::InMemoryJournal journal{std::move(text)};
    const FixedClock clock;
    const journal::RegionalSettings settings;
    for (auto _ : state) {
        const journal::MeasurementStart measured = journal::measurementStarting("Опыт", clock.now(), settings);
        journal::appendStart(journal, measured);
        journal::appendEnd(journal, measured, clock.now(), settings);
    }
}

// The same load as `BM_Load`, but of the text the measurement benchmarks read, so that it can be
// the floor of `BM_MeasurementsAndTotals`.
void BM_LoadMeasuredJournal(benchmark::State& state) {
    bench::writeJournalFile(journal::InMemoryJournal{bench::measuredJournal(state.range(0) * kMegabyte)});
    for (auto _ : state) {
        journal::InMemoryJournal journal;
        bench::loadJournalFile(journal);
        benchmark::DoNotOptimize(journal);
    }
}

void BM_MeasurementsAndTotals(benchmark::State& state) {
    const std::string bytes = bench::measuredJournal(state.range(0) * kMegabyte);
    std::size_t measurements = 0;
    for (auto _ : state) {
        const journal::JournalMeasurements read = journal::readMeasurements(bytes);
        const std::vector<journal::ProcedureTotals> totals = journal::totalsOf(read.measurements);
        measurements = read.measurements.size();
        benchmark::DoNotOptimize(totals.data());
    }
    state.counters["measurements"] = static_cast<double>(measurements);
}

// Reading without a date reader: the floor of `BM_MeasurementsWithDates`, which reads the same
// text, so their ratio shows what the dates add.
void BM_Measurements(benchmark::State& state) {
    const std::string bytes = bench::measuredJournal(state.range(0) * kMegabyte);
    for (auto _ : state) {
        const journal::JournalMeasurements read = journal::readMeasurements(bytes);
        benchmark::DoNotOptimize(read.measurements.data());
    }
}

// Every start and end read back as dates, as the totals of a period need them.
void BM_MeasurementsWithDates(benchmark::State& state) {
    const std::string bytes = bench::measuredJournal(state.range(0) * kMegabyte);
    // Takes the same settings `measuredJournal` writes its dates with. It is built once, outside
    // the timed loop.
    const journal::DateTimeReader reader(bench::russianSettings(), {2026, 12, 15});
    for (auto _ : state) {
        const journal::JournalMeasurements measured = journal::readMeasurements(bytes, reader);
        benchmark::DoNotOptimize(measured.measurements.data());
    }
    // Read once more after the timing, only to count the ends that came back as dates; a fast
    // result with a low count would mean that little was parsed.
    const journal::JournalMeasurements measured = journal::readMeasurements(bytes, reader);
    state.counters["ends read"] = static_cast<double>(std::count_if(
        measured.measurements.begin(), measured.measurements.end(), [](const journal::Measurement& m) { return m.endAt.read(); }));
}

// Another writer's measurement joined into a long journal with unsaved changes of its own:
// what a window does when research.txt changes under its typing.
void BM_JoinOutsideChange(benchmark::State& state) {
    const std::string base = bench::measuredJournal(state.range(0) * kMegabyte);
    const std::string theirs = base + "Alpha начало: 23.03.2011 9:05:07\r\n"
                                      "            Конец: 23.03.2011 9:15:07\r\n"
                                      "            Всего веремни:  0:10:00\r\n";
    // Both sides add their lines at the same place, right after `base`, so the join has to deal
    // with two changes that meet there.
    const std::string ours = base + "Beta начало: 23.03.2011 9:06:00\r\n";
    for (auto _ : state) {
        const std::string joined = journal::joinedByLines(base, theirs, ours);
        benchmark::DoNotOptimize(joined.data());
    }
}

} // namespace

// In this list `Arg` becomes `range(0)`, and real time is used because waiting for the disk costs
// no processor time. Of the five repetitions only aggregates are reported, and `RatioReporter`
// takes their median. Argument, repetitions and real time also enter the result's name, which
// `main` spells out again: change them in both places.
BENCHMARK(BM_JoinOutsideChange)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Save)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RawWrite)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveWithVersions)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveKeepingVersion)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RawWriteTwice)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Load)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RawRead)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LoadMeasuredJournal)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MeasurementsAndTotals)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Measurements)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MeasurementsWithDates)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
// Here the argument counts lines, not megabytes, and 0 is the floor. Microseconds do not upset the
// ratios, as `RatioReporter` turns each time into seconds.
BENCHMARK(BM_AppendMeasurement)->Arg(0)->Arg(300'000)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    const fs::path scratch = fs::temp_directory_path() / "timejournal-bench";
    fs::create_directories(scratch);
    // The benchmarks use relative names such as research.txt, raw.txt and versions, so the folder
    // must be changed before any of them runs.
    fs::current_path(scratch);

    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::vector<bench::RatioReporter::Pair> pairs;
    // Must match the library's run name exactly, for example "BM_Save/10/repeats:5/real_time".
    // `printRatios` passes over a pair whose name it cannot find without a word, as it does for
    // cases left out by a filter.
    const auto name = [](const std::string& benchmark, const std::string& arg) {
        return benchmark + "/" + arg + "/repeats:5/real_time";
    };
    for (const char* size : {"1", "10", "30"}) {
        pairs.push_back({name("BM_Save", size), name("BM_RawWrite", size), 1.5});
        pairs.push_back({name("BM_Load", size), name("BM_RawRead", size), 1.2});
        // The plain save, itself measured above against the raw write, is the floor here: looking
        // for an earlier version may add at most 15 percent.
        pairs.push_back({name("BM_SaveWithVersions", size), name("BM_Save", size), 1.15});
    }
    pairs.push_back({name("BM_SaveKeepingVersion", "30"), name("BM_RawWriteTwice", "30"), 1.2});
    pairs.push_back({name("BM_JoinOutsideChange", "30"), name("BM_Load", "30"), 2});
    // The same benchmark on both sides: an append should cost about the same however long the
    // journal is. The argument is spelled without the digit separators of the source.
    pairs.push_back({name("BM_AppendMeasurement", "300000"), name("BM_AppendMeasurement", "0"), 1.5});
    pairs.push_back({name("BM_MeasurementsAndTotals", "30"), name("BM_LoadMeasuredJournal", "30"), 3.0});
    pairs.push_back({name("BM_MeasurementsWithDates", "30"), name("BM_Measurements", "30"), 1.5});
    reporter.printRatios(pairs);
    benchmark::Shutdown();
    // Steps out of the scratch folder before removing it, so that the process is not left in a
    // folder that is gone.
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(scratch);
}
