// Holds a file open without sharing until it is killed, as another program may; creates
// "<file>.held" once it holds it.
// Usage: hold_file FILE

#include <windows.h>

#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const HANDLE file = CreateFileA(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 1;
    }
    const HANDLE marker = CreateFileA((std::string(argv[1]) + ".held").c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(marker);
    Sleep(INFINITE);
    return 0;
}
