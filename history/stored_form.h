#pragma once

// How the history stores what it cannot store as it is: texts of UTF-16 units (which
// may hold zero units and lone surrogates) as their units' bytes, a record as its
// stored form, a request's bytes under their SHA-256.

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "classlib/cstring.h"
#include "classlib/types.h"
#include "machine/machine_tag.h"

/// Each unit of text as two bytes, low byte first: the exact text, whatever it holds.
std::vector<BYTE> UnitBytes(const CString& text);
/// The inverse of UnitBytes; a trailing odd byte is dropped.
CString TextOfUnitBytes(std::span<const BYTE> bytes);

/// The record's stored form: Serialize through a storing archive, not enciphered.
std::vector<BYTE> RecordBytes(MachineTag& tag);
/// A record loaded from its stored form; null when the bytes are no whole record.
std::shared_ptr<MachineTag> RecordOfBytes(std::span<const BYTE> bytes);

/// The SHA-256 digest of bytes (FIPS 180-4).
std::array<BYTE, 32> Sha256(std::span<const BYTE> bytes);

/// text as valid UTF-8 without zero bytes: each invalid sequence and each zero byte
/// becomes U+FFFD.
std::string CleanUtf8(const std::string& text);

/// Lower-case hexadecimal, two digits a byte, and back; FromHex fails (false) on an
/// odd length or a character that is no hexadecimal digit.
std::string Hex(std::span<const BYTE> bytes);
bool FromHex(const std::string& hex, std::vector<BYTE>& bytes);
