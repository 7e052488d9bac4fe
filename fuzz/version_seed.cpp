// The smallest program that carries the version note: no C library, no start-up files. It is
// only ever read, never run; running it stops at once.
extern "C" [[noreturn]] void _start() { __builtin_trap(); }
