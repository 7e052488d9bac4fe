// Writes the CSV export of one finished measurement for each name given, their durations
// growing past a day, and one running measurement of the first name, for check_csv.py to read
// back with Python's csv module. Usage: csv_sample <file> <separator> <name>...
#include "journal/JournalFile.h"
#include "journal/Measurements.h"
#include "journal/MeasurementsExport.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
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
            measurements.push_back({argv[i], "01.05.2024 8:00:00", "02.05.2024 9:00:00",
                                    static_cast<std::int64_t>(k) * 90'061 + 59, 3 * k + 1,
                                    3 * k + 3});
        }
        measurements.push_back({argv[3], "03.05.2024 8:00:00", "", std::nullopt,
                                3 * measurements.size() + 1, 3 * measurements.size() + 1});
        const std::string csv =
            journal::measurementsCsv(journal::totalsOf(measurements), measurements, argv[2][0]);
        journal::writeFileAtomically(argv[1], csv, argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "csv_sample: %s\n", e.what());
        return 1;
    }
    return 0;
}
