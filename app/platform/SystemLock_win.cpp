#include "SystemLock.h"

#include <windows.h>

bool SystemLock::tryLock() {
    if (isLocked()) {
        return true;
    }
    // Opened without sharing: every other open fails, in this process as in another, until the
    // handle is closed, which Windows does when the process ends, however it ends; the file
    // goes with the handle.
    const HANDLE file = ::CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    return true;
}

void SystemLock::unlock() {
    if (!isLocked()) {
        return;
    }
    ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = kNone;
}
