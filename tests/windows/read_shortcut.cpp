// Reads a shortcut the way the shell does, and prints in UTF-8, one per line: its target, its
// working folder, the Documents folder of the user running this, and its target as its item list
// names it. The first is Wine's path of the entry's link data, which Wine keeps in the ANSI code
// page only; the item list keeps each folder's name in Unicode too.
// Usage: read_shortcut FILE.lnk

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <string>

namespace {

void printLine(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
    utf8.back() = '\n';
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2 || FAILED(CoInitialize(nullptr))) {
        return 2;
    }
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    wchar_t target[MAX_PATH] = {};
    wchar_t folder[MAX_PATH] = {};
    wchar_t* documents = nullptr;
    PIDLIST_ABSOLUTE items = nullptr;
    wchar_t itemsTarget[MAX_PATH] = {};
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))) ||
        FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) ||
        FAILED(file->Load(argv[1], STGM_READ)) ||
        FAILED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH)) ||
        FAILED(link->GetWorkingDirectory(folder, MAX_PATH)) ||
        FAILED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &documents)) ||
        FAILED(link->GetIDList(&items)) || !SHGetPathFromIDListW(items, itemsTarget)) {
        std::fputs("the shortcut could not be read\n", stderr);
        return 1;
    }
    printLine(target);
    printLine(folder);
    printLine(documents);
    printLine(itemsTarget);
    return 0;
}
