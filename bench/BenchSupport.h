#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "journal/ClockValues.h"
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
// keeps no earlier version.
inline void loadJournalFile(journal::JournalStore& journal) {
    journal::EarlierVersions versions("versions", std::filesystem::current_path());
    journal::JournalKeeper(versions).load(journal, false);
}

class FixedClock : public journal::Clock {
public:
    journal::ClockReading now() const override { return {{2011, 3, 23}, {9, 5, 7, 0}, {}}; }
};

} // namespace bench
