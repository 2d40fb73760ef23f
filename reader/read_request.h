#pragma once

// A request's bytes to its record: deciphered, loaded and checked.

#include <span>
#include <string>
#include <vector>

#include "archive/archive_cryptic.h"
#include "classlib/cstring.h"
#include "machine/machine_tag.h"
#include "reader/record_checks.h"
#include "reader/request_file.h"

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
/// MemoryBoundReason. With bytes given, the file's bytes as read go there too (before
/// the limit is set), for the request history.
RequestResult ReadBoundedRequest(const std::string& path, ArchiveCryptic& cipher, MachineTag& tag,
                                 std::vector<BYTE>* bytes = nullptr);

/// The heap growth ReadBoundedRequest allows while a request of fileBytes is loaded and
/// printed, for setting the limit again after work done with it lifted.
std::size_t RequestHeapAllowance(ULONGLONG fileBytes);

/// LoadRequest of bytes already held (a request file's whole content, or a request
/// found in saved mail or an archive) named name, its heap held to what the reader
/// allows for a file of that size, as ReadBoundedRequest holds it; the limit stays in
/// force until the caller lifts it (LiftHeapLimit).
RequestResult LoadBoundedRequest(std::span<const BYTE> bytes, ArchiveCryptic& cipher, MachineTag& tag,
                                 const std::string& name);

/// "NAME cannot be read: holding and printing its record would take more memory than
/// the reader allows for a file of its size".
std::string MemoryBoundReason(const std::string& name);

/// A request read: its record and the items of it that CheckRecord doubts.
struct RequestRecord {
  MachineTag tag;
  std::vector<DoubtfulItem> doubtful;
};

/// Reads one request from bytes, the whole of its file, deciphered with cipher:
/// LoadRequest into record.tag, then CheckRecord into record.doubtful. Done when the
/// record loaded; its doubtful items are no failure. Otherwise fails with the reason
/// naming the file as name (RequestName of its path): LoadRequest's, or for anything
/// raised on the way "NAME: " and the exception's text ("NAME: out of memory" for
/// exhausted memory). record.tag then holds the items loaded so far.
RequestResult ReadRequest(std::span<const BYTE> bytes, const std::string& name, ArchiveCryptic& cipher,
                          RequestRecord& record);

/// Inside a catch block: the exception being handled as the failure of the file named
/// name: "NAME: " and the class library's text, "NAME: out of memory", or "NAME: " and
/// what() of a standard exception; any other exception goes on up.
RequestError RaisedFailure(const std::string& name);
