#pragma once

// Notes on an adapter address: what its bytes say of the adapter behind it. A note
// informs the reader of a request; it is not a doubt about the record.

#include <array>
#include <string>
#include <vector>

#include "classlib/cstring.h"
#include "classlib/types.h"

/// One note: a key that stays the same across versions, for programs, and the words
/// for a person (ASCII).
struct AdapterNote {
  std::string key;   // "locally-administered", "virtual-adapter"
  std::string text;  // "adapter address is locally administered (randomised or virtual)"
};

/// The notes on a 6-byte hardware address, in this order: "locally-administered"
/// when bit 1 of the first byte is set, then "virtual-adapter" when its first three
/// bytes are a prefix of a common virtual machine's adapters. An all-zero address
/// (no address) gives none; the group (multicast) bit plays no part.
std::vector<AdapterNote> AdapterAddressNotes(const std::array<BYTE, 6>& address);

/// The notes on an address in its stored form, six pairs of hexadecimal digits joined
/// by '-' ("52-54-00-12-34-56", either case); a text of any other form gives none.
std::vector<AdapterNote> AdapterAddressNotes(const CString& stored);
