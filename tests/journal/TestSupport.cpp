/*
 * Gives tests a private working directory, whole-file byte access and a clock set by hand.
 * Relative paths land in the scratch directory, because its constructor moves the process there
 * and its destructor moves back before deleting. The current directory belongs to the whole
 * process, so nested objects must end in reverse order of creation.
 */
#include "TestSupport.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

ScratchDirectory::ScratchDirectory() : previous_(fs::current_path()) {
    std::random_device random;
    path_ = fs::temp_directory_path() / ("timejournal-test-" + std::to_string(random()));
    fs::create_directories(path_);
    // Open to the unprivileged child processes some tests run.
    fs::permissions(path_, fs::perms::all);
    fs::current_path(path_);
}

ScratchDirectory::~ScratchDirectory() {
    // Errors go into ec, since an exception leaving a destructor would end the program.
    std::error_code ec;
    fs::current_path(previous_, ec);
    // Undo any permission a test took away, so that everything can be removed.
    for (auto it = fs::recursive_directory_iterator(path_, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Setting permissions follows links, so a link could change a file outside the directory.
        if (!it->is_symlink(ec)) {
            // This comes before the iterator advances, so a directory made unreadable is opened up
            // before the walk enters it.
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
    }
    fs::remove_all(path_, ec);
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing brings out a write error that the stream's destructor would swallow.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void FixedClock::set(int year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                     unsigned second, unsigned millisecond) {
    reading.date = {year, month, day};
    reading.time = {hour, minute, second, millisecond};
    // Days count from 1970-01-01, so 2 January 1970 at 01:00 gives 25 hours.
    const std::chrono::sys_days date =
        std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day};
    reading.instant = journal::Instant{date.time_since_epoch() + std::chrono::hours{hour} +
                                       std::chrono::minutes{minute} + std::chrono::seconds{second} +
                                       std::chrono::milliseconds{millisecond}};
}

} // namespace testsupport
