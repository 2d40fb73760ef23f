#include "archive/request_codec.h"

#include "archive/carchive.h"
#include "classlib/cmemfile.h"

namespace {

// A memory file holding bytes, at position 0.
void Fill(CMemFile& memory, std::span<const BYTE> bytes) {
  if (bytes.size() > 0xFFFFFFFFu) throw CInvalidArgException();
  memory.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  memory.SeekToBegin();
}

std::vector<BYTE> Transform(std::span<const BYTE> bytes, ArchiveCryptic& cipher, int direction) {
  CMemFile memory(1024);
  Fill(memory, bytes);
  cipher.Crypt(&memory, direction);
  const BYTE* data = memory.Data();
  return WithMemoryException([&] { return std::vector<BYTE>(data, data + memory.DataSize()); });
}

}  // namespace

std::vector<BYTE> EncodeRequest(CObject& object, ArchiveCryptic& cipher) { return cipher.Encode(object); }

ULONGLONG DecodeRequest(std::span<const BYTE> bytes, ArchiveCryptic& cipher, CObject& object) {
  CMemFile memory(1024);
  Fill(memory, bytes);
  cipher.Crypt(&memory, 0);
  memory.SeekToBegin();
  CArchive ar(&memory, CArchive::load);
  object.Serialize(ar);
  // Closing puts the file position just behind the last byte the record used.
  ar.Close();
  return memory.GetLength() - memory.GetPosition();
}

std::vector<BYTE> Encipher(std::span<const BYTE> bytes, ArchiveCryptic& cipher) { return Transform(bytes, cipher, 1); }

std::vector<BYTE> Decipher(std::span<const BYTE> bytes, ArchiveCryptic& cipher) { return Transform(bytes, cipher, 0); }
