// Writes the CSV export of one finished measurement for each name given, their durations
// growing past a day, and one running measurement of the first name, for check_csv.py to read
// back with Python's csv module: its three tables, as the totals window writes them, the days
// read from the starts under Russian settings. Usage: csv_sample <file> <separator> <name>...
#include "journal/DateTimeReading.h"
#include "journal/JournalFile.h"
#include "journal/Measurements.h"
#include "journal/MeasurementsExport.h"
#include "journal/Periods.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    try {
        if (argc < 4 || std::strlen(argv[2]) != 1) {
            throw std::invalid_argument(
                "usage: csv_sample <file> <one-character separator> <name>...");
        }
        std::vector<journal::Measurement> measurements;
        for (int i = 3; i < argc; ++i) {
            const std::size_t k = static_cast<std::size_t>(i - 3);
            // Each name its measurement's note too: notes hold the same hostile texts.
            measurements.push_back({argv[i], "01.05.2024 8:00:00", "02.05.2024 9:00:00",
                                    static_cast<std::int64_t>(k) * 90'061 + 59, 3 * k + 1, 3 * k + 3, {}, {},
                                    argv[i]});
        }
        measurements.push_back({argv[3], "03.05.2024 8:00:00", "", std::nullopt,
                                3 * measurements.size() + 1, 3 * measurements.size() + 1});
        journal::RegionalSettings russian;
        russian.shortDatePattern = "dd.mm.yyyy";
        russian.dateSeparator = ".";
        const journal::DateTimeReader reader(russian, journal::LocalDate{2024, 5, 3});
        for (journal::Measurement& m : measurements) {
            const std::optional<journal::WallTime> start = reader.read(m.start);
            if (!start) {
                throw std::logic_error("the sample's start does not read: " + std::string(m.start));
            }
            m.startAt = *start;
        }
        const std::string csv = journal::measurementsCsv(journal::totalsOf(measurements), measurements,
                                                         journal::totalsByDay(measurements), russian, argv[2][0]);
        journal::writeFileAtomically(argv[1], csv, argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "csv_sample: %s\n", e.what());
        return 1;
    }
    return 0;
}
