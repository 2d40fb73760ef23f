// Linked into every Linux test program: the leak checker should look at the program's
// own allocations, not at what a system library keeps for the process's life. The
// font configuration library keeps a cache it never frees; the C library's message
// catalog lookup (reached through the mail and database libraries' translated
// messages) keeps the list of catalog names it built with argz, which the checker
// sees through frames it cannot follow. Only builds with the leak checker call this.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:__argz_add_sep\n"; }
