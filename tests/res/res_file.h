// Reading the resources windres writes into a .res file (and reads back out of a
// built program): the records, and the nodes of a version block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace talvenor::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::uint16_t Word(const Bytes& b, size_t at) {
  if (at + 2 > b.size()) throw std::out_of_range("word past the end");
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
inline std::uint32_t Dword(const Bytes& b, size_t at) {
  return static_cast<std::uint32_t>(Word(b, at)) | static_cast<std::uint32_t>(Word(b, at + 2)) << 16;
}
inline size_t Align4(size_t at) { return (at + 3) & ~size_t{3}; }

/// One record of a .res file. Names given as text are kept as -1 (none of ours is).
struct Resource {
  int type;
  int name;
  std::uint16_t language;
  Bytes data;
};

/// A .res file: a sequence of RESOURCEHEADER records (DataSize, HeaderSize, TYPE and
/// NAME as 0xFFFF + ordinal or a text, DWORD padding, DataVersion, MemoryFlags,
/// LanguageId, Version, Characteristics), each followed by its data padded to a DWORD.
inline std::vector<Resource> ReadResFile(const Bytes& file) {
  std::vector<Resource> out;
  size_t at = 0;
  while (at + 8 <= file.size()) {
    const std::uint32_t dataSize = Dword(file, at);
    const std::uint32_t headerSize = Dword(file, at + 4);
    size_t p = at + 8;
    auto id = [&]() -> int {
      if (Word(file, p) == 0xFFFF) {
        const int ordinal = Word(file, p + 2);
        p += 4;
        return ordinal;
      }
      while (Word(file, p) != 0) p += 2;
      p += 2;
      return -1;
    };
    Resource r;
    r.type = id();
    r.name = id();
    p = Align4(p);
    r.language = Word(file, p + 6);
    if (at + headerSize + dataSize > file.size()) throw std::out_of_range("record past the end");
    r.data.assign(file.begin() + static_cast<long>(at + headerSize),
                  file.begin() + static_cast<long>(at + headerSize + dataSize));
    if (dataSize != 0 || r.type != 0) out.push_back(std::move(r));  // the leading empty record
    at = Align4(at + headerSize + dataSize);
  }
  return out;
}

/// The nodes of a version block (wLength, wValueLength, wType, key, value, children),
/// by their key path joined with '/'.
struct VersionNode {
  std::uint16_t type;
  Bytes value;
};
inline void ReadVersionNodes(const Bytes& b, size_t at, size_t end, const std::string& parent,
                      std::map<std::string, VersionNode>& out) {
  while (at + 6 <= end) {
    const size_t length = Word(b, at);
    if (length == 0) return;
    const size_t valueLength = Word(b, at + 2);
    const std::uint16_t type = Word(b, at + 4);
    std::string key;
    size_t p = at + 6;
    for (; Word(b, p) != 0; p += 2) key += static_cast<char>(Word(b, p));
    p = Align4(p + 2);
    const size_t valueBytes = type == 1 ? valueLength * 2 : valueLength;  // text values count code units
    const std::string path = parent.empty() ? key : parent + "/" + key;
    out[path] = {type, Bytes(b.begin() + static_cast<long>(p), b.begin() + static_cast<long>(p + valueBytes))};
    ReadVersionNodes(b, Align4(p + valueBytes), at + length, path, out);
    at = Align4(at + length);
  }
}

inline std::string Utf16Text(const Bytes& value) {
  std::string text;
  for (size_t i = 0; i + 1 < value.size() && Word(value, i) != 0; i += 2) text += static_cast<char>(Word(value, i));
  return text;
}

}  // namespace talvenor::test
