/*
 * Runs a test body in a forked child and carries its string back through a pipe. The parent reads
 * to the end before it waits, so a result larger than the pipe's buffer cannot leave both blocked.
 */
#include "TestSupport.h"

#include <csignal>
#include <stdexcept>

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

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
        // Groups must change before the user, because after setuid the process has lost the right
        // to change them. A caller that is not root keeps its own user.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 ||
                                 ::setuid(nobody) != 0)) {
            result = "could not drop privileges";
        } else {
            if (fileSizeLimit >= 0) {
                // With the signal ignored, writing past the limit fails with an error the body can
                // see instead of killing the child.
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            // An exception must not unwind into the child's copy of the test runner.
            try {
                result = body();
            } catch (const std::exception& e) {
                result = std::string("unexpected exception: ") + e.what();
            }
        }
        const ssize_t ignored = ::write(channel[1], result.data(), result.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[4096];
    // Reading ends only when no write end is open, hence the close above.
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

} // namespace testsupport
