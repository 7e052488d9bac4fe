#pragma once

#include <cstdint>
#include <filesystem>
#include <utility>

// A lock on a file that the operating system holds for this process and drops the moment the
// process ends, however it ends: a killed program leaves its lock free at once, whatever
// process number the next program gets. The file goes when the lock is given up.
class SystemLock {
public:
    explicit SystemLock(std::filesystem::path path) : path_(std::move(path)) {}
    ~SystemLock() { unlock(); }
    SystemLock(const SystemLock&) = delete;
    SystemLock& operator=(const SystemLock&) = delete;

    // Takes the lock unless another holder, in this process or another, has it.
    bool tryLock();
    void unlock();
    bool isLocked() const { return handle_ != kNone; }
    const std::filesystem::path& path() const { return path_; }

private:
    static constexpr std::intptr_t kNone = -1;
    std::filesystem::path path_;
    std::intptr_t handle_ = kNone;
};
