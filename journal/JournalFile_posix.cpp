#include "journal/JournalFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "journal/FileAccess.h"
#include "journal/PathText.h"

namespace fs = std::filesystem;

namespace journal {

using namespace detail;

namespace {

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
    int release() { return std::exchange(fd_, -1); }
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

int writeAll(int fd, BytePieces pieces) {
    return writeInBlocks(pieces, 0, [fd](std::string_view block) { return writeAll(fd, block); });
}


// Reserves the file's new size first, so that a full disk is found before any byte of
// the old content has changed. `touched` says whether a byte may have.
int rewriteInPlace(int fd, BytePieces bytes, bool& touched) {
    const std::size_t size = totalSize(bytes);
    touched = false;
    if (size > 0) {
        const int reserved = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
            return reserved;
        }
    }
    touched = true;
    if (int error = writeAll(fd, bytes)) {
        return error;
    }
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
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

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Creates a fresh temporary file and holds a lock on it for as long as it is open: the
// lock tells removeStaleTemporaries that a running save owns it. Sets errno and returns
// -1 when no file can be made.
int createOwnedTemporary(const fs::path& target, mode_t mode, fs::path& temporary) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        temporary = target.parent_path() / pathFromBytes(temporaryName(target));
        FileDescriptor fd{::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode)};
        if (fd.get() < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return -1;
        }
        if (::flock(fd.get(), LOCK_EX) != 0) {
            const int error = errno;
            ::unlink(temporary.c_str());
            errno = error;
            return -1;
        }
        // A cleaner may have taken the file for stale between its creation and our lock;
        // then the name is gone or names another file, and we start over.
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd.get(), &opened) == 0 && ::stat(temporary.c_str(), &named) == 0 && sameFile(opened, named)) {
            return fd.release();
        }
    }
    errno = EEXIST;
    return -1;
}

} // namespace

namespace detail {

void removeStaleTemporaries(const fs::path& directory, std::string_view targetName) {
    DIR* listing = ::opendir(directory.empty() ? "." : directory.c_str());
    if (!listing) {
        return; // nothing we could clean; the save itself will say what is wrong
    }
    const int directoryFd = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        if (!isTemporaryName(entry->d_name, targetName)) {
            continue;
        }
        FileDescriptor fd{::openat(directoryFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
        struct stat info {};
        if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        // A save in progress holds the lock; only a save that died lets it go.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        struct stat named {};
        if (::fstatat(directoryFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(info, named)) {
            ::unlinkat(directoryFd, entry->d_name, 0);
        }
    }
    ::closedir(listing);
}

} // namespace detail

void makePrivateDirectory(const fs::path& directory, std::string_view displayName) {
    // Made one folder at a time, each with the mode it must have, so that no folder is ever
    // open to others, not even for a moment.
    fs::path made;
    for (const fs::path& part : directory) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            throw JournalFileError("Не удалось создать папку «" + std::string(displayName) + "»: " +
                                   std::strerror(errno));
        }
    }
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        throw JournalFileError("Не удалось создать папку «" + std::string(displayName) + "»: на её месте не папка");
    }
    if ((info.st_mode & 077) != 0 && info.st_uid == ::geteuid()) {
        ::chmod(directory.c_str(), info.st_mode & 0700);
    }
}

FileStamp writeFileAtomically(const fs::path& path, BytePieces bytes, std::string_view displayName, Readers readers) {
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
    const bool ownerOnly = readers == Readers::OwnerOnly;
    const mode_t mode = ownerOnly ? 0600 : exists ? (existing.st_mode & 07777) : 0666;

    removeStaleTemporaries(target);
    fs::path temporary;
    FileDescriptor out{createOwnedTemporary(target, mode, temporary)};
    if (out.get() < 0) {
        // The directory takes no new file; the file itself may still be writable. Any other
        // reason is no reason to give up the safe way.
        const bool directoryLocked = errno == EACCES || errno == EPERM;
        FileDescriptor inPlace{exists && directoryLocked ? ::open(target.c_str(), O_WRONLY | O_CLOEXEC) : -1};
        if (inPlace.get() < 0) {
            failCreate(displayName);
        }
        bool touched = false;
        int error = rewriteInPlace(inPlace.get(), bytes, touched);
        if (inPlace.close() != 0 && error == 0) {
            error = errno;
        }
        if (error != 0) {
            failWrite(displayName, std::strerror(error), touched ? FileLeft::PerhapsHalfWritten : FileLeft::AsItWas);
        }
        return writtenStampOf(target);
    }

    int error = 0;
    // The umask narrows a new file's mode; a file of the user's alone is that whatever it says.
    if ((exists || ownerOnly) && ::fchmod(out.get(), mode) != 0) {
        error = errno;
    }
    if (error == 0) {
        error = writeAll(out.get(), bytes);
    }
    if (error == 0 && ::fsync(out.get()) != 0) {
        error = errno;
    }
    // Told before the rename: once renamed, another writer may replace it at once.
    const FileStamp written = error == 0 ? writtenStampOf(temporary) : FileStamp{};
    // Renamed while still open and locked, so that no cleaner can take it in between.
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        out.close();
        // Nothing renamed: the old file, if there was one, is whole.
        failWrite(displayName, std::strerror(error), exists ? FileLeft::AsItWas : FileLeft::NotSaid);
    }
    // Renamed, synced: a close that fails now says no more than that something went wrong.
    if (out.close() != 0) {
        failWrite(displayName, std::strerror(errno));
    }
    syncDirectory(directory);
    return written;
}

std::string readWholeFile(const fs::path& path, std::string_view displayName, std::uintmax_t limit) {
    FileDescriptor in{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat info {};
    if (in.get() < 0 || ::fstat(in.get(), &info) != 0 || S_ISDIR(info.st_mode)) {
        failOpen(displayName);
    }
    if (static_cast<std::uintmax_t>(info.st_size) > limit) {
        failTooLarge(displayName, limit);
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
                    failTooLarge(displayName, limit);
                }
                bytes.resize(std::min<std::uintmax_t>(bytes.size() * 2, limit + 1));
            }
            const ssize_t got = ::read(in.get(), bytes.data() + filled, bytes.size() - filled);
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                failRead(displayName, std::strerror(errno));
            }
            if (got == 0) {
                break;
            }
            filled += static_cast<std::size_t>(got);
        }
        if (filled > limit) {
            failTooLarge(displayName, limit);
        }
        bytes.resize(filled);
    } catch (const std::bad_alloc&) {
        throw JournalFileError("Файл «" + std::string(displayName) + "» не прочитан: для него не хватило памяти");
    }
    return bytes;
}

} // namespace journal
