/*
 * Converts what the history stores into byte forms and back: UTF-16 text as its units' bytes, a
 * MachineTag record as the bytes its Serialize writes through an archive over a memory file, and
 * any bytes as a SHA-256 digest or as lower-case hex. UnitBytes and TextOfUnitBytes, RecordBytes
 * and RecordOfBytes, and Hex and FromHex come in pairs, the second reading the form the first
 * writes. No function keeps state between calls.
 */
#include "history/stored_form.h"

#include <cstdint>

#include "archive/carchive.h"
#include "classlib/cexception.h"
#include "classlib/cmemfile.h"

// Two bytes per unit, low byte first, with no check of surrogates or zero units. For example, 'A'
// (0x0041) gives 41 00 and U+20AC gives AC 20.
std::vector<BYTE> UnitBytes(const CString& text) {
  std::vector<BYTE> bytes;
  bytes.reserve(text.str().size() * 2);
  for (char16_t unit : text.str()) {
    bytes.push_back(static_cast<BYTE>(unit & 0xFF));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  }
  return bytes;
}

CString TextOfUnitBytes(std::span<const BYTE> bytes) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  // The loop stops while a full pair is still left, so 3 bytes give one unit and the odd byte is
  // ignored.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  }
  return CString(std::move(units));
}

std::vector<BYTE> RecordBytes(MachineTag& tag) {
  CMemFile memory(1024);
  CArchive ar(&memory, CArchive::store);
  tag.Serialize(ar);
  ar.Close();
  return std::vector<BYTE>(memory.Data(), memory.Data() + memory.DataSize());
}

// A CException during loading gives null, and so do bytes left over after Serialize, so only input
// that Serialize reads to its exact end counts as a record. An empty span loads from an empty
// memory file.
std::shared_ptr<MachineTag> RecordOfBytes(std::span<const BYTE> bytes) {
  auto tag = std::make_shared<MachineTag>();
  try {
    CMemFile memory(1024);
    if (!bytes.empty()) memory.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    memory.SeekToBegin();
    CArchive ar(&memory, CArchive::load);
    tag->Serialize(ar);
    ar.Close();
    if (memory.GetPosition() != memory.GetLength()) return nullptr;
  } catch (const CException&) {
    return nullptr;
  }
  return tag;
}

namespace {

// One constant per round of Compress, indexed by the round number.
constexpr std::uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Right rotation. It is only called with n from 2 to 25, so neither shift reaches 32.
std::uint32_t Rotate(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Folds one 64-byte block into state. The block's 16 big-endian words are expanded to 64, then 64
// rounds run on copies of the eight state words, whose results are added back with 32-bit
// wraparound.
void Compress(std::uint32_t state[8], const BYTE block[64]) {
  std::uint32_t w[64];
  for (int i = 0; i < 16; ++i) {
    w[i] = std::uint32_t{block[4 * i]} << 24 | std::uint32_t{block[4 * i + 1]} << 16 |
           std::uint32_t{block[4 * i + 2]} << 8 | std::uint32_t{block[4 * i + 3]};
  }
  for (int i = 16; i < 64; ++i) {
    const std::uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const std::uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (int i = 0; i < 64; ++i) {
    const std::uint32_t t1 = h + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) + ((e & f) ^ (~e & g)) +
                             kRoundConstants[i] + w[i];
    const std::uint32_t t2 = (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state[0] += a, state[1] += b, state[2] += c, state[3] += d;
  state[4] += e, state[5] += f, state[6] += g, state[7] += h;
}

}  // namespace

std::array<BYTE, 32> Sha256(std::span<const BYTE> bytes) {
  std::uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  // Whole blocks are hashed straight from bytes; only the remainder, from 0 to 63 bytes, is copied
  // into tail.
  size_t whole = bytes.size() / 64 * 64;
  for (size_t i = 0; i < whole; i += 64) Compress(state, bytes.data() + i);
  // The tail, the bit 1, zeros, and the length in bits as a big-endian 64-bit number.
  BYTE tail[128] = {};
  const size_t rest = bytes.size() - whole;
  for (size_t i = 0; i < rest; ++i) tail[i] = bytes[whole + i];
  tail[rest] = 0x80;
  // The 0x80 byte and the 8 length bytes must fit after the remainder. With rest = 55 that is 55 +
  // 1 + 8 = 64, one block; with rest = 56 it is 65, so two blocks. For a 3-byte input, tail[3] =
  // 0x80 and tail[63] = 0x18 (24 bits).
  const size_t tailSize = rest < 56 ? 64 : 128;
  const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
  for (int i = 0; i < 8; ++i) tail[tailSize - 1 - i] = static_cast<BYTE>(bits >> (8 * i));
  for (size_t i = 0; i < tailSize; i += 64) Compress(state, tail + i);
  std::array<BYTE, 32> digest{};
  // Each state word is written big-endian, state[0] first.
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<BYTE>(state[i] >> (24 - 8 * j));
  }
  return digest;
}

std::string CleanUtf8(const std::string& text) {
  CString wide = CString::FromUtf8(text);
  // Any zero unit the conversion yields is replaced before converting back, so the result holds no
  // zero byte.
  for (char16_t& unit : wide.str()) {
    if (unit == 0) unit = 0xFFFD;
  }
  return wide.ToUtf8();
}

std::string Hex(std::span<const BYTE> bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (BYTE b : bytes) {
    // The high nibble comes first: 0xA7 gives "a7".
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 15]);
  }
  return hex;
}

bool FromHex(const std::string& hex, std::vector<BYTE>& bytes) {
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // An odd length fails before bytes is touched. A bad digit fails after bytes was cleared,
  // leaving the pairs decoded so far; upper-case digits are accepted.
  if (hex.size() % 2 != 0) return false;
  bytes.clear();
  bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]);
    const int low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<BYTE>(high << 4 | low));
  }
  return true;
}
