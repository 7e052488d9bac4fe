#pragma once

// Gives memory the program has freed back to the system. The C library keeps what a large
// structure of many small blocks leaves behind (a dropped text document) for its own later
// use, where it still counts against the program.
void releaseFreedMemory();
