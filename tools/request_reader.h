#pragma once

#include <iosfwd>
#include <span>
#include <string>

#include "archive/archive_cryptic.h"
#include "archive/request_key.h"
#include "classlib/cmemfile.h"
#include "machine/machine_tag.h"
#include "tools/request_file.h"

/// Deciphers bytes, the whole of a request file, with cipher and loads the record from
/// their first byte into tag. Done when a complete record was loaded and no byte is
/// left over. Otherwise fails with the reason naming path:
/// - bytes that do not begin as every request the request tool writes begins
///   (RequestStartMatches), the empty file among them: "PATH: not a request file, or
///   made with another request key", with the archive's own words (or the bytes left
///   over) kept as the failure's archiveCause;
/// - else for a failed load the archive's message with path in place of "%1" (a
///   request cut off says "... past its end."), or the number of bytes left over
///   after a complete record.
/// Running out of memory is no verdict on the file: "PATH cannot be loaded: " and the
/// exception's text. tag then holds the items loaded so far.
RequestResult LoadRequest(std::span<const BYTE> bytes, ArchiveCryptic& cipher, MachineTag& tag, const std::string& path);

/// Whether the deciphered bytes begin as every request the request tool writes: the
/// leading byte 00 and, after the tag word and the processor serial flag (which load
/// whatever they hold), the marker FF FE FF of the 16-bit string form, as far as the
/// bytes go; false for no bytes at all. Bytes of another key or of no request at all
/// match these 4 bytes by chance about once in 2^32; a request cut off anywhere, also
/// one whose items the listing doubts, still matches.
bool RequestStartMatches(std::span<const BYTE> bytes, ArchiveCryptic& cipher);

/// Reads the request at path ("-": standard input) with ReadRequestFile and loads it
/// with LoadRequest, the load's heap held to what the reader allows for a file of that
/// size (LimitHeapGrowth). The limit stays in force for what the caller does with tag
/// until it lifts it (LiftHeapLimit). A load refused under the limit fails with
/// MemoryBoundReason.
RequestResult ReadBoundedRequest(const std::string& path, ArchiveCryptic& cipher, MachineTag& tag);

/// "NAME cannot be read: holding and printing its record would take more memory than
/// the reader allows for a file of its size".
std::string MemoryBoundReason(const std::string& name);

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
/// problem.
int RunReader(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

/// The program: RunReader over standard output and standard error, with anything that
/// still escapes it reported as one line and status 1, and the final close of
/// standard output checked ("write error: <reason>", status 1).
int ReaderMain(int argc, const char* const* argv);
