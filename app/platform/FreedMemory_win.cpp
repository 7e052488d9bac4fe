/*
 * Has the C runtime return unused heap memory to Windows.
 */
#include "FreedMemory.h"

#include <malloc.h>

void releaseFreedMemory() { _heapmin(); }
