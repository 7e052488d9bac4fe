#include "journal/JournalFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace journal {

namespace {

std::string quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

[[noreturn]] void failCreate(std::string_view name) {
    throw JournalFileError("Unable to create file " + quoted(name));
}

[[noreturn]] void failOpen(std::string_view name) {
    throw JournalFileError("Unable to open file " + quoted(name));
}

[[noreturn]] void failWrite(std::string_view name, int error) {
    throw JournalFileError("Unable to write file " + quoted(name) + ": " + std::strerror(error));
}

[[noreturn]] void failRead(std::string_view name, int error) {
    throw JournalFileError("Unable to read file " + quoted(name) + ": " + std::strerror(error));
}

// Follows symbolic links to the file that is really written, so that replacing it keeps
// the link. A dangling link names the file to create.
fs::path followLinks(fs::path path) {
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(path, ec); ++hops) {
        fs::path target = fs::read_symlink(path, ec);
        if (ec) {
            break;
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

std::string temporaryName(const fs::path& target) {
    static std::mt19937_64 random{std::random_device{}()};
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
    std::string name = ".";
    name += target.filename().string();
    name += '.';
    name += suffix;
    name += ".tmp";
    return name;
}

#ifndef _WIN32

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    // Closing can report a write error that was deferred until then.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (written == 0) {
            return EIO;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Reserves the file's new size first, so that a full disk is found before any byte of
// the old content has changed.
int rewriteInPlace(int fd, std::string_view bytes) {
    if (!bytes.empty()) {
        const int reserved = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes.size()));
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
            return reserved;
        }
    }
    if (int error = writeAll(fd, bytes)) {
        return error;
    }
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
        return errno;
    }
    return ::fsync(fd) != 0 ? errno : 0;
}

void syncDirectory(const fs::path& directory) {
    const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

#endif

} // namespace

#ifndef _WIN32

void writeFileAtomically(const fs::path& path, std::string_view bytes, std::string_view displayName) {
    const fs::path target = followLinks(path);
    const fs::path directory = target.parent_path();

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    // A read-only file is the user's wish not to have it replaced, even where the
    // directory would let us rename over it.
    // Root may write anything, so the mode bits are asked as well as access().
    if (exists && (!S_ISREG(existing.st_mode) || (existing.st_mode & 0222) == 0 ||
                   ::access(target.c_str(), W_OK) != 0)) {
        failCreate(displayName);
    }
    const mode_t mode = exists ? (existing.st_mode & 07777) : 0666;

    const fs::path temporary = directory / temporaryName(target);
    FileDescriptor out{::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode)};
    if (out.get() < 0) {
        // The directory takes no new file; the file itself may still be writable. Any other
        // reason is no reason to give up the safe way.
        const bool directoryLocked = errno == EACCES || errno == EPERM;
        FileDescriptor inPlace{exists && directoryLocked ? ::open(target.c_str(), O_WRONLY | O_CLOEXEC) : -1};
        if (inPlace.get() < 0) {
            failCreate(displayName);
        }
        int error = rewriteInPlace(inPlace.get(), bytes);
        if (inPlace.close() != 0 && error == 0) {
            error = errno;
        }
        if (error != 0) {
            failWrite(displayName, error);
        }
        return;
    }

    int error = 0;
    if (exists && ::fchmod(out.get(), mode) != 0) {
        error = errno;
    }
    if (error == 0) {
        error = writeAll(out.get(), bytes);
    }
    if (error == 0 && ::fsync(out.get()) != 0) {
        error = errno;
    }
    if (out.close() != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        failWrite(displayName, error);
    }
    syncDirectory(directory);
}

std::string readWholeFile(const fs::path& path, std::string_view displayName, std::uintmax_t limit) {
    FileDescriptor in{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat info {};
    if (in.get() < 0 || ::fstat(in.get(), &info) != 0 || S_ISDIR(info.st_mode)) {
        failOpen(displayName);
    }
    const auto tooLarge = [&] {
        throw JournalFileError("File " + quoted(displayName) + " is too large to load (over " +
                               std::to_string(limit) + " bytes)");
    };
    if (static_cast<std::uintmax_t>(info.st_size) > limit) {
        tooLarge();
    }

    std::string bytes;
    try {
        // The size is a hint: the file may change while it is read, and some files
        // report no size at all.
        bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
        std::size_t filled = 0;
        for (;;) {
            if (filled == bytes.size()) {
                if (bytes.size() > limit) {
                    tooLarge();
                }
                bytes.resize(std::min<std::uintmax_t>(bytes.size() * 2, limit + 1));
            }
            const ssize_t got = ::read(in.get(), bytes.data() + filled, bytes.size() - filled);
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                failRead(displayName, errno);
            }
            if (got == 0) {
                break;
            }
            filled += static_cast<std::size_t>(got);
        }
        if (filled > limit) {
            tooLarge();
        }
        bytes.resize(filled);
    } catch (const std::bad_alloc&) {
        throw JournalFileError("File " + quoted(displayName) + " is too large to load: out of memory");
    }
    return bytes;
}

#else

namespace {

struct Handle {
    HANDLE h;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
        }
    }
};

int writeAllHandle(HANDLE h, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(h, bytes.data(), chunk, &written, nullptr) || written == 0) {
            return EIO;
        }
        bytes.remove_prefix(written);
    }
    return FlushFileBuffers(h) ? 0 : EIO;
}

} // namespace

void writeFileAtomically(const fs::path& path, std::string_view bytes, std::string_view displayName) {
    const fs::path target = followLinks(path);
    std::error_code ec;
    if (fs::exists(target, ec) && !fs::is_regular_file(target, ec)) {
        failCreate(displayName);
    }
    const fs::path temporary = target.parent_path() / temporaryName(target);
    Handle out{CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (out.h == INVALID_HANDLE_VALUE) {
        failCreate(displayName);
    }
    int error = writeAllHandle(out.h, bytes);
    CloseHandle(out.h);
    out.h = INVALID_HANDLE_VALUE;
    if (error == 0 && !MoveFileExW(temporary.c_str(), target.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = EACCES;
    }
    if (error != 0) {
        DeleteFileW(temporary.c_str());
        failWrite(displayName, error);
    }
}

std::string readWholeFile(const fs::path& path, std::string_view displayName, std::uintmax_t limit) {
    Handle in{CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr)};
    LARGE_INTEGER size{};
    if (in.h == INVALID_HANDLE_VALUE || !GetFileSizeEx(in.h, &size)) {
        failOpen(displayName);
    }
    if (static_cast<std::uintmax_t>(size.QuadPart) > limit) {
        throw JournalFileError("File " + quoted(displayName) + " is too large to load (over " +
                               std::to_string(limit) + " bytes)");
    }
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        DWORD got = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - filled, 1u << 30));
        if (!ReadFile(in.h, bytes.data() + filled, chunk, &got, nullptr)) {
            failRead(displayName, EIO);
        }
        if (got == 0) {
            break;
        }
        filled += got;
    }
    bytes.resize(filled);
    return bytes;
}

#endif

void saveJournal(const JournalStore& journal) {
    writeFileAtomically(fs::path(kJournalFileName), journal.text(), kJournalFileName);
}

void loadJournal(JournalStore& journal, std::uintmax_t limit) {
    std::string bytes = readWholeFile(fs::path(kJournalFileName), kJournalFileName, limit);
    if (bytes != journal.text()) {
        journal.replaceText(std::move(bytes));
    }
}

} // namespace journal
