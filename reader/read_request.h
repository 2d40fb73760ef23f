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
/// left over. Otherwise fails with the reason naming path: for a failed load the
/// archive's message with path in place of "%1", or the number of bytes left over
/// after a complete record. tag then holds the items loaded so far.
RequestResult LoadRequest(std::span<const BYTE> bytes, ArchiveCryptic& cipher, MachineTag& tag, const std::string& path);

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
