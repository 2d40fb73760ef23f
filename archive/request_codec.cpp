#include "archive/request_codec.h"

#include <algorithm>

#include "archive/carchive.h"
#include "classlib/cmemfile.h"
#include "classlib/messagebox.h"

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

std::vector<BYTE> EncodeRequest(CObject& object, ArchiveCryptic& cipher) {
  CMemFile memory(1024);
  CArchive ar(&memory, CArchive::store, 4096, nullptr);
  object.Serialize(ar);
  // Bytes still pending in the archive reach the memory file only here.
  ar.Close();
  cipher.Crypt(&memory, 1);
  const BYTE* data = memory.Data();
  return WithMemoryException([&] { return std::vector<BYTE>(data, data + memory.DataSize()); });
}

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

int ArchiveCryptic::Store(CFileException* openError) { return Store(*m_pObject, m_strPathName, openError); }

int ArchiveCryptic::Store(CObject& object, const CString& path, CFileException* openError) {
  CReplaceFile file;
  if (!file.Open(path, CFile::modeCreate | CFile::typeBinary | CFile::modeWrite, openError)) {
    AfxMessageBox(u"Could not open file.", MB_OK | MB_ICONWARNING, 0);
    return 0;
  }
  const std::vector<BYTE> bytes = EncodeRequest(object, *this);
  size_t done = 0;
  UINT n;
  do {
    n = static_cast<UINT>(std::min(sizeof m_buffer, bytes.size() - done));
    std::copy_n(bytes.data() + done, n, m_buffer);
    file.Write(m_buffer, n);
    done += n;
  } while (n == sizeof m_buffer);
  file.Close();
  return 1;
}
