#pragma once

// Gives memory the program has freed back to the system. The C library keeps what a large
// structure of many small blocks leaves behind (a dropped text document) for its own later
// use, where it still counts against the program.
void releaseFreedMemory();

// Has the C library give every large block back to the system as soon as it is freed. Left
// to itself it raises that bar to the largest block freed so far, so that after the first load
// of a long journal the next one's buffers, read on a thread of their own, stay with that
// thread's heap, resident, where no release of freed memory reaches. Called first thing.
void returnLargeBlocksWhenFreed();
