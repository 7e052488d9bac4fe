#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "journal/ClockValues.h"

namespace testsupport {

// A fresh directory that is the current directory for the life of the object.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// POSIX only. Runs `body` in a child process as an ordinary user (root ignores file permissions, so
// permission failures are only real without it), optionally with a cap on the size of
// files it may write. Returns what the body returned, or a description of how it died.
std::string runAsUnprivilegedChild(const std::function<std::string()>& body,
                                   long fileSizeLimit = -1);

// A clock that reads whatever it was set to.
class FixedClock : public journal::Clock {
public:
    journal::ClockReading reading;
    journal::ClockReading now() const override { return reading; }

    // Sets a local date and time; the instant is minutes since an arbitrary origin plus
    // the time of day, so that consecutive days advance it by 24 hours.
    void set(int year, unsigned month, unsigned day, unsigned hour, unsigned minute,
             unsigned second, unsigned millisecond = 0);
};

} // namespace testsupport
