#include "journal/JournalFile.h"

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>

#include "journal/FileAccess.h"
#include "journal/PathText.h"

namespace fs = std::filesystem;

namespace journal {

using namespace detail;

namespace {

struct Handle {
    HANDLE h;
    explicit Handle(HANDLE handle) : h(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
        }
    }
};

std::string systemMessage(DWORD error) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length ? std::string(text, length) : "error " + std::to_string(error);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
        message.pop_back();
    }
    return message;
}

DWORD writeAllHandle(HANDLE h, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(h, bytes.data(), chunk, &written, nullptr)) {
            return GetLastError();
        }
        if (written == 0) {
            return ERROR_WRITE_FAULT;
        }
        bytes.remove_prefix(written);
    }
    return ERROR_SUCCESS;
}

DWORD writeAllHandle(HANDLE h, BytePieces pieces) {
    const DWORD error = writeInBlocks(pieces, DWORD{ERROR_SUCCESS},
                                      [h](std::string_view block) { return writeAllHandle(h, block); });
    if (error != ERROR_SUCCESS) {
        return error;
    }
    return FlushFileBuffers(h) ? ERROR_SUCCESS : GetLastError();
}

// Opens an existing file without sharing. A reader that has it open for a moment is waited
// for briefly; one that keeps it open wins.
HANDLE openWithoutSharing(const fs::path& file) {
    for (int attempt = 0;; ++attempt) {
        const HANDLE handle =
            CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION || attempt == 10) {
            return handle;
        }
        Sleep(20);
    }
}

} // namespace

namespace detail {

void removeStaleTemporaries(const fs::path& directory, std::string_view targetName) {
    std::error_code ec;
    for (fs::directory_iterator it(directory.empty() ? fs::path(".") : directory, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        // A save in progress holds its file without sharing, so only a dead save's can go.
        if (isTemporaryName(pathBytes(it->path().filename()), targetName) && it->is_regular_file(ignored)) {
            DeleteFileW(it->path().c_str());
        }
    }
}

} // namespace detail

// The user's profile folder, where the data folder lives, is the user's own already.
void makePrivateDirectory(const fs::path& directory, std::string_view displayName) {
    std::error_code ec;
    fs::create_directories(directory, ec);
    if (!ec && fs::is_directory(directory, ec)) {
        return;
    }
    const std::string failed = "Не удалось создать папку «" + std::string(displayName) + "»: ";
    if (fs::exists(directory, ec)) {
        throw JournalFileError(failed + "на её месте не папка");
    }
    // The library's error codes are not the system's: the system says why in its own words.
    if (!CreateDirectoryW(directory.c_str(), nullptr)) {
        throw JournalFileError(failed + systemMessage(GetLastError()));
    }
}

namespace {

// Renames a file through its open handle, so that no one can take it between its last write
// and its new name.
bool renameOpenFile(HANDLE file, const fs::path& target) {
    const std::wstring name = fs::absolute(target).wstring();
    const std::size_t size = sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(size, 0);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), info->FileName);
    return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(size));
}

} // namespace

FileStamp writeFileAtomically(const fs::path& path, BytePieces bytes, std::string_view displayName, Readers) {
    const fs::path target = followLinks(path);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    // A read-only file is the user's wish not to have it replaced.
    if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
        failCreate(displayName);
    }
    // Held without sharing while the new content is written: a program that has it open
    // keeps it from being replaced, and none can open it meanwhile.
    Handle existing{exists ? openWithoutSharing(target) : INVALID_HANDLE_VALUE};
    if (exists && existing.h == INVALID_HANDLE_VALUE) {
        failCreate(displayName);
    }
    removeStaleTemporaries(target);
    const fs::path temporary = target.parent_path() / pathFromBytes(temporaryName(target));
    Handle out{CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr)};
    if (out.h == INVALID_HANDLE_VALUE) {
        failCreate(displayName);
    }
    DWORD error = writeAllHandle(out.h, bytes);
    CloseHandle(existing.h);
    existing.h = INVALID_HANDLE_VALUE;
    if (error == ERROR_SUCCESS && !renameOpenFile(out.h, target)) {
        error = GetLastError();
    }
    // Told while the file is still held without sharing: no other writer can replace it yet.
    const FileStamp written = error == ERROR_SUCCESS ? writtenStampOf(target) : FileStamp{};
    CloseHandle(out.h);
    out.h = INVALID_HANDLE_VALUE;
    if (error != ERROR_SUCCESS) {
        DeleteFileW(temporary.c_str());
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) {
            failCreate(displayName); // taken by another program in the meantime
        }
        // Never renamed: the old file, if there was one, is whole.
        failWrite(displayName, systemMessage(error), exists ? FileLeft::AsItWas : FileLeft::NotSaid);
    }
    return written;
}

std::string readWholeFile(const fs::path& path, std::string_view displayName, std::uintmax_t limit) {
    // Other readers may read it meanwhile (two windows on one folder read the same file at the
    // same notice); no writer may change it under the read.
    Handle in{CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                          nullptr)};
    LARGE_INTEGER size{};
    if (in.h == INVALID_HANDLE_VALUE || !GetFileSizeEx(in.h, &size)) {
        failOpen(displayName);
    }
    if (static_cast<std::uintmax_t>(size.QuadPart) > limit) {
        failTooLarge(displayName, limit);
    }
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        DWORD got = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - filled, 1u << 30));
        if (!ReadFile(in.h, bytes.data() + filled, chunk, &got, nullptr)) {
            failRead(displayName, systemMessage(GetLastError()));
        }
        if (got == 0) {
            break;
        }
        filled += got;
    }
    bytes.resize(filled);
    return bytes;
}

} // namespace journal
