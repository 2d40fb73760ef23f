#include "archive/request_codec.h"

#include "archive/archive_cryptic.h"
#include "archive/carchive.h"
#include "classlib/cmemfile.h"

namespace {

// A memory file holding bytes, at position 0.
void Fill(CMemFile& memory, std::span<const BYTE> bytes) {
  if (bytes.size() > 0xFFFFFFFFu) throw CInvalidArgException();
  memory.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  memory.SeekToBegin();
}

std::vector<BYTE> Contents(const CMemFile& memory) {
  const BYTE* data = memory.Data();
  return WithMemoryException([&] { return std::vector<BYTE>(data, data + memory.GetLength()); });
}

std::vector<BYTE> Transform(std::span<const BYTE> bytes, const RequestKey& key, int direction) {
  CMemFile memory(1024);
  Fill(memory, bytes);
  ArchiveCryptic(key).Crypt(&memory, direction);
  return Contents(memory);
}

}  // namespace

std::vector<BYTE> EncodeRequest(CObject& object, const RequestKey& key) {
  CMemFile memory(1024);
  CArchive ar(&memory, CArchive::store, 4096, nullptr);
  object.Serialize(ar);
  // Bytes still pending in the archive reach the memory file only here.
  ar.Close();
  ArchiveCryptic(key).Crypt(&memory, 1);
  return Contents(memory);
}

ULONGLONG DecodeRequest(std::span<const BYTE> bytes, const RequestKey& key, CObject& object) {
  CMemFile memory(1024);
  Fill(memory, bytes);
  ArchiveCryptic(key).Crypt(&memory, 0);
  memory.SeekToBegin();
  CArchive ar(&memory, CArchive::load);
  object.Serialize(ar);
  // Closing puts the file position just behind the last byte the record used.
  ar.Close();
  return memory.GetLength() - memory.GetPosition();
}

std::vector<BYTE> Encipher(std::span<const BYTE> bytes, const RequestKey& key) { return Transform(bytes, key, 1); }

std::vector<BYTE> Decipher(std::span<const BYTE> bytes, const RequestKey& key) { return Transform(bytes, key, 0); }
