#include "UserDataFolder.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <stdexcept>

std::filesystem::path userDataFolder() {
    // The folder as the user's profile names it now, moved or not, and whether or not it
    // exists yet: the program makes what it needs.
    PWSTR folder = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DONT_VERIFY, nullptr, &folder);
    if (FAILED(result)) {
        ::CoTaskMemFree(folder);
        throw std::runtime_error("Система не назвала папку локальных данных программ пользователя (LocalAppData)");
    }
    std::filesystem::path path(folder);
    ::CoTaskMemFree(folder);
    return path / L"timejournal";
}
