#include "FreedMemory.h"

#include <cstdlib> // says which C library this is

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void releaseFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void returnLargeBlocksWhenFreed() {
#if defined(__GLIBC__)
    // A fixed bar, far below a journal's size and above what editing allocates by the keystroke.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}
