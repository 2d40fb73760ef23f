#include "archive/archive_cryptic.h"

#include "archive/request_key.h"
#include "classlib/cmemfile.h"

#include <algorithm>
#include <vector>

namespace {

// The described constructors have no way but an exception to say the setting failed.
template <class T>
T Raised(RequestKeyResult<T> result) {
  if (!result) throw CRequestKeyException(result.error());
  return std::move(result).value();
}

}  // namespace

ArchiveCryptic::ArchiveCryptic() { FillKey(Raised(DefaultRequestKeyPath())); }

ArchiveCryptic::ArchiveCryptic(const std::filesystem::path& keyFile) { FillKey(keyFile); }

ArchiveCryptic::ArchiveCryptic(const RequestKey& key) {
  for (BYTE b : key.Bytes()) m_key.Add(b);
}

ArchiveCryptic::~ArchiveCryptic() = default;

void ArchiveCryptic::FillKey(const std::filesystem::path& keyFile) {
  for (BYTE b : Raised(LoadRequestKey(keyFile))) m_key.Add(b);
}

namespace {

// Adds (direction nonzero) or subtracts key[i] at bytes[i], for i below n.
void Shift(BYTE* bytes, const BYTE* key, UINT n, int direction) {
  if (direction) {
    for (UINT i = 0; i < n; ++i) bytes[i] = static_cast<BYTE>(bytes[i] + key[i]);
  } else {
    for (UINT i = 0; i < n; ++i) bytes[i] = static_cast<BYTE>(bytes[i] - key[i]);
  }
}

}  // namespace

void ArchiveCryptic::Crypt(CFile* file, int direction) {
  file->SeekToBegin();
  const UINT keyLength = static_cast<UINT>(m_key.GetSize());
  const BYTE* key = m_key.data().data();
  // A memory file is transformed where it lies, a whole key length at a time: each
  // byte meets the key byte of its offset, as in the blocks below, without each
  // block being copied out and back.
  if (auto* memory = file->HasDirectBuffer() ? dynamic_cast<CMemFile*>(file) : nullptr) {
    const ULONGLONG length = memory->GetLength();
    if (length && keyLength == 0) throw CInvalidArgException();
    ForEachKeyAlignedPiece(length, keyLength, [&](ULONGLONG start, UINT count) {
      memory->Seek(static_cast<LONGLONG>(start), CFile::begin);
      BYTE* bytes = memory->WriteWindow(count);
      // Each piece begins at key byte 0 and is at most a whole number of key lengths
      // below the UINT limit, so done + keyLength cannot wrap.
      for (UINT done = 0; done < count; done += keyLength) {
        Shift(bytes + done, key, std::min(keyLength, count - done), direction);
      }
      memory->CommitWrite(count);
    });
    return;
  }
  // The key, then its first bytes again, so that the key bytes of any block lie
  // side by side whatever the key position.
  std::vector<BYTE> run(key, key + keyLength);
  for (UINT i = 0; keyLength && i < sizeof m_buffer; ++i) run.push_back(key[i % keyLength]);
  UINT p = 0;
  UINT n;
  do {
    n = file->Read(m_buffer, sizeof m_buffer);
    if (n && keyLength == 0) throw CInvalidArgException();  // no key position lies within an empty key
    Shift(m_buffer, run.data() + p, n, direction);
    if (n) p = (p + n) % keyLength;
    file->Seek(-static_cast<LONGLONG>(n), CFile::current);
    file->Write(m_buffer, n);
  } while (n == sizeof m_buffer);
}
