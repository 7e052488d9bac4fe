#include "FreedMemory.h"

#include <malloc.h>

void releaseFreedMemory() { _heapmin(); }

// The Windows heap gives blocks of this size straight back to the system itself.
void returnLargeBlocksWhenFreed() {}
