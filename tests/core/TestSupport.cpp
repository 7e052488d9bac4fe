/*
 * Gives tests a directory of their own, whole-file reads and writes, a child process with fewer
 * rights and a clock reading set by hand. ScratchDirectory is the process's current path while it
 * lives, so relative names in a test land there. runAsUnprivilegedChild returns text through a
 * pipe: the body's result, an exception's message and a failed setup all arrive as the same kind
 * of string.
 */
#include "TestSupport.h"

#include <csignal>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
    std::error_code ec;
    // Errors go into ec from here on, because a destructor must not throw.
    fs::current_path(previous_, ec);
    // Undo any permission a test took away, so that everything can be removed.
    for (auto it = fs::recursive_directory_iterator(path_, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // permissions follows symlinks and would change a target that may lie outside the scratch
        // directory. A real directory gets its rights back before increment tries to enter it.
        if (!it->is_symlink(ec)) {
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
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::string runAsUnprivilegedChild(const std::function<std::string()>& body, long fileSizeLimit) {
    int channel[2];
    if (::pipe(channel) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string result;
        constexpr uid_t nobody = 65534;
        // Groups must change before the user, since after setuid the process has lost the right to
        // change them. A caller that is not root keeps its own user.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 ||
                                 ::setuid(nobody) != 0)) {
            result = "could not drop privileges";
        } else {
            if (fileSizeLimit >= 0) {
                // By default SIGXFSZ kills a process that writes past the limit; ignored, it lets
                // the write fail with EFBIG, which the body can handle.
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            try {
                result = body();
            } catch (const std::exception& e) {
                result = std::string("unexpected exception: ") + e.what();
            }
        }
        // Leaving through _exit runs no destructors, so the child's copy of a ScratchDirectory
        // does not delete the one the parent still uses.
        const ssize_t ignored = ::write(channel[1], result.data(), result.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[4096];
    // Reading comes before waitpid because a result larger than the pipe's buffer would otherwise
    // block the child forever. End of file arrives once the child's write end closes too.
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        result.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status)) {
        return "child died with status " + std::to_string(status);
    }
    return result;
}

void FixedClock::set(int year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                     unsigned second, unsigned millisecond) {
    reading.date = {year, month, day};
    reading.time = {hour, minute, second, millisecond};
    // The instant takes the same numbers with no zone offset: 2 January 1970, 01:00:00.005 becomes
    // 86,400,000 + 3,600,000 + 5 = 90,000,005 ms after the epoch.
    const std::chrono::sys_days date =
        std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day};
    reading.instant = journal::Instant{date.time_since_epoch() + std::chrono::hours{hour} +
                                       std::chrono::minutes{minute} + std::chrono::seconds{second} +
                                       std::chrono::milliseconds{millisecond}};
}

} // namespace testsupport
