// Linked into every Linux test program: the font configuration library keeps a
// cache it never frees, and the leak checker should look at the program's own
// allocations. Only builds with the leak checker call this.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
