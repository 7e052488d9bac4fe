#include "journal/JournalFile.h"

#include <algorithm>
#include <chrono>

#include <windows.h>

#include "journal/FileAccess.h"

namespace fs = std::filesystem;

namespace journal {

using namespace detail;

namespace {

// A save holds its temporary file open without sharing, so an open file cannot be taken;
// the age covers the moment between closing it and renaming it.
constexpr auto kStaleAfter = std::chrono::minutes(10);

struct Handle {
    HANDLE h;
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
    return FlushFileBuffers(h) ? ERROR_SUCCESS : GetLastError();
}

} // namespace

void removeStaleTemporaries(const fs::path& path) {
    const fs::path target = followLinks(path);
    const std::string targetName = target.filename().string();
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(target.parent_path().empty() ? fs::path(".") : target.parent_path(), ec), end;
         !ec && it != end; it.increment(ec)) {
        const fs::path name = it->path().filename();
        std::error_code ignored;
        if (isTemporaryName(name.string(), targetName) && it->is_regular_file(ignored) &&
            now - it->last_write_time(ignored) > kStaleAfter) {
            DeleteFileW(it->path().c_str());
        }
    }
}

void writeFileAtomically(const fs::path& path, std::string_view bytes, std::string_view displayName) {
    const fs::path target = followLinks(path);
    std::error_code ec;
    if (fs::exists(target, ec) && !fs::is_regular_file(target, ec)) {
        failCreate(displayName);
    }
    removeStaleTemporaries(target);
    const fs::path temporary = target.parent_path() / temporaryName(target);
    Handle out{CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (out.h == INVALID_HANDLE_VALUE) {
        failCreate(displayName);
    }
    DWORD error = writeAllHandle(out.h, bytes);
    CloseHandle(out.h);
    out.h = INVALID_HANDLE_VALUE;
    if (error == ERROR_SUCCESS &&
        !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
    }
    if (error != ERROR_SUCCESS) {
        DeleteFileW(temporary.c_str());
        failWrite(displayName, systemMessage(error));
    }
}

std::string readWholeFile(const fs::path& path, std::string_view displayName, std::uintmax_t limit) {
    Handle in{CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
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
