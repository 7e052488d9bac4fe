#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "journal/ClockValues.h"
#include "journal/DateTimeText.h"
#include "journal/EarlierVersions.h"
#include "journal/JournalFile.h"
#include "journal/JournalKeeper.h"

namespace bench {

inline constexpr std::size_t kMegabyte = 1 << 20;

// A journal of realistic measurements, about `size` bytes.
inline std::string journalOfSize(std::size_t size) {
    const std::string group = "Опыт номер 17 начало: 23.03.2011 9:05:07\r\n"
                              "            Конец: 23.03.2011 9:07:49\r\n"
                              "            Всего веремни:  0:02:42\r\n";
    std::string text;
    text.reserve(size + group.size());
    while (text.size() < size) {
        text += group;
    }
    return text;
}

// The floor of a save: the same bytes written and synced, nothing else.
inline void rawWrite(const std::string& bytes) {
    const int fd = ::open("raw.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::fsync(fd) != 0 || ::close(fd) != 0) {
        throw std::runtime_error("raw write failed");
    }
}

// research.txt written with the journal's bytes by the file layer alone, as a save is when no
// earlier version is looked for.
inline void writeJournalFile(const journal::JournalStore& journal) {
    const journal::JournalSnapshot bytes = journal.snapshot();
    journal::writeFileAtomically(journal::kJournalFileName, bytes.views(), journal::kJournalFileName);
}

// research.txt loaded as the window loads it into a journal without unsaved changes, which
// keeps no earlier version; `show` puts the bytes read in place of the journal's.
template <class Journal, class Show> void loadJournalFile(Journal& journal, Show show) {
    journal::EarlierVersions versions("versions", std::filesystem::current_path());
    journal::JournalKeeper keeper(versions);
    std::string bytes = keeper.read();
    if (bytes != journal.text()) {
        keeper.keepReplaced(journal, false, journal::VersionReason::Load);
        show(journal, std::move(bytes));
    }
}
inline void loadJournalFile(journal::InMemoryJournal& journal) {
    loadJournalFile(journal, [](journal::InMemoryJournal& shown, std::string bytes) { shown.replaceText(std::move(bytes)); });
}

class FixedClock : public journal::Clock {
public:
    journal::ClockReading now() const override { return {{2011, 3, 23}, {9, 5, 7, 0}, {}}; }
};

inline journal::RegionalSettings russianSettings() {
    journal::RegionalSettings settings;
    settings.shortDatePattern = "dd.MM.yyyy";
    settings.dateSeparator = ".";
    return settings;
}

// A journal as years of work leave it: some eighty procedures taking turns, a note now and
// then, sixty measurements a day, about 140 bytes per measurement, so that 30 MB hold some
// 220,000 of them over ten years.
inline std::string measuredJournal(std::size_t size) {
    std::string text;
    text.reserve(size + 256);
    const journal::RegionalSettings settings = russianSettings();
    const double firstDay = journal::clockDateValue({2016, 12, 15});
    for (unsigned i = 0; text.size() < size; ++i) {
        const std::string name = (i % 3 ? "Опыт " : "Проба ") + std::to_string(i * 7 % 41);
        const unsigned seconds = i * 37 % 5000;
        const std::string date = journal::dateText(firstDay + i / 60, settings);
        const double time = (8 * 3600 + i % 60 * 600) / 86400.0;
        text += name + " начало: " + date + " " + journal::timeText(time, settings) + "\r\n";
        if (i % 50 == 0) {
            text += "реактив из новой партии\r\n";
        }
        text += "            Конец: " + date + " " + journal::timeText(time + seconds / 86400.0, settings) + "\r\n";
        text += "            Всего веремни:  " + std::to_string(seconds / 3600) + ":" +
                std::to_string(seconds / 600 % 6) + std::to_string(seconds / 60 % 10) + ":" +
                std::to_string(seconds % 60 / 10) + std::to_string(seconds % 10) + "\r\n";
    }
    return text;
}

} // namespace bench
