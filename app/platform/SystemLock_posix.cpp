#include "SystemLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

bool SystemLock::tryLock() {
    if (isLocked()) {
        return true;
    }
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    // flock locks belong to the open file, so a second open in this same process is refused
    // too, as another program would be.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    handle_ = fd;
    return true;
}

void SystemLock::unlock() {
    if (!isLocked()) {
        return;
    }
    // Removed while still held, so that nobody takes a lock on a file about to go.
    ::unlink(path_.c_str());
    ::close(static_cast<int>(handle_));
    handle_ = kNone;
}
