#pragma once

#include <unistd.h>

#include <fstream>

namespace bench {

// This process's resident memory in kilobytes.
inline long residentKb() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace bench
