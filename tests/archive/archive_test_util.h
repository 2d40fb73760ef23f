#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "archive/carchive.h"
#include "classlib/cmemfile.h"

using Bytes = std::vector<BYTE>;

/// Bytes from a text of hexadecimal pairs separated by blanks, e.g. "FF FE FF 00".
inline Bytes Hex(const std::string& text) {
  Bytes out;
  std::istringstream in(text);
  std::string pair;
  while (in >> pair) out.push_back(static_cast<BYTE>(std::stoi(pair, nullptr, 16)));
  return out;
}

inline std::string ToHex(const Bytes& bytes) {
  std::string out;
  char buf[4];
  for (BYTE b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", b);
    out += buf;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

/// A memory file the archive treats as an ordinary file: it goes through its own
/// buffer and the file's Read, Write and Seek.
class PlainMemFile : public CMemFile {
 public:
  explicit PlainMemFile(UINT maxRead = 0xFFFFFFFF) : m_maxRead(maxRead) {}
  bool HasDirectBuffer() const override { return false; }
  UINT Read(void* buffer, UINT count) override { return CMemFile::Read(buffer, count < m_maxRead ? count : m_maxRead); }
  void Write(const void* buffer, UINT count) override {
    writes.push_back(count);
    CMemFile::Write(buffer, count);
  }
  std::vector<UINT> writes;

 private:
  UINT m_maxRead;
};

inline Bytes Contents(const CMemFile& file) { return Bytes(file.Data(), file.Data() + file.GetLength()); }

inline Bytes Stored(const std::function<void(CArchive&)>& body, int bufferSize = 4096) {
  CMemFile file(1024);
  CArchive ar(&file, CArchive::store, bufferSize);
  body(ar);
  ar.Close();
  return Contents(file);
}

inline void FillFile(CMemFile& file, const Bytes& bytes) {
  file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  file.SeekToBegin();
}
