#pragma once

#include <iosfwd>

/// The reader's command line: talvenor-read [--key FILE] [--json | --check] FILE... or
/// talvenor-read --machine [--json]; a FILE of "-" is standard input. Records go to
/// out, one line or one listing per file, each with the items CheckRecord doubts
/// ("doubtful ..."); with --check nothing goes to out and each doubtful item is a
/// line on err. A file that fails, also while its record is printed, gives a line on
/// err (and an error object on out with --json), and the other files are still read.
/// A failure of out itself gives "write error: <reason>" on err and ends the run.
/// Lines on err have control characters escaped. Gives 0 when every file loaded and
/// printed with nothing doubtful, 1 when any failed, else 3 when any record holds a
/// doubtful item, 2 for bad usage (CommandLine::Parse) or a request key setting
/// problem. With --history DB every request read is recorded and its report follows
/// its record in each output (tools/request_history.h); a history that cannot be
/// opened gives its line on err and 1 before any file is read, one that fails later
/// its line and 1 at that file, which ends the run. --history-machine,
/// --history-customer, --history-export and --history-import ask the history instead
/// of reading files (RunHistoryQuery).
int RunReader(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

/// The program: RunReader over standard output and standard error, with anything that
/// still escapes it reported as one line and status 1, and the final close of
/// standard output checked ("write error: <reason>", status 1).
int ReaderMain(int argc, const char* const* argv);
