#pragma once

#include <span>
#include <vector>

#include "archive/archive_cryptic.h"
#include "classlib/cobject.h"
#include "classlib/types.h"

// A request as bytes: the record's stored form, each byte enciphered under the request
// key. These are the one path between a record and the bytes of a request file; the
// request writer adds only the file, the reader only the reading of one. Each takes
// the ArchiveCryptic its caller made once with the key, so the key is copied once per
// run however many requests pass. ArchiveCryptic::Store, the write of a request file,
// is defined here too, over EncodeRequest.

/// The bytes of a request file holding object: a memory file, object's Serialize
/// through a storing archive over it, the archive closed, then the cipher's Crypt.
/// Raises what Serialize raises (CMemoryException), and CInvalidArgException for an
/// empty key and a nonempty record.
std::vector<BYTE> EncodeRequest(CObject& object, ArchiveCryptic& cipher);

/// Loads object from the bytes of a request file: Decipher, then its Serialize through a
/// loading archive. Gives the number of bytes left behind the record, 0 for a request
/// made with this key. Raises what the archive and Serialize raise (CArchiveException,
/// CInvalidArgException, CMemoryException), leaving object partly loaded.
ULONGLONG DecodeRequest(std::span<const BYTE> bytes, ArchiveCryptic& cipher, CObject& object);

/// bytes with the byte at offset i plus key byte i modulo the key length (modulo 256).
std::vector<BYTE> Encipher(std::span<const BYTE> bytes, ArchiveCryptic& cipher);
/// The inverse of Encipher.
std::vector<BYTE> Decipher(std::span<const BYTE> bytes, ArchiveCryptic& cipher);
