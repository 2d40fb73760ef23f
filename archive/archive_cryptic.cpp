#include "archive/archive_cryptic.h"

#include "archive/carchive.h"
#include "archive/request_key.h"
#include "classlib/cmemfile.h"
#include "classlib/messagebox.h"

ArchiveCryptic::ArchiveCryptic() { FillKey(DefaultRequestKeyPath()); }

ArchiveCryptic::ArchiveCryptic(const std::filesystem::path& keyFile) { FillKey(keyFile); }

ArchiveCryptic::~ArchiveCryptic() = default;

void ArchiveCryptic::FillKey(const std::filesystem::path& keyFile) {
  for (BYTE b : LoadRequestKey(keyFile)) m_key.Add(b);
}

int ArchiveCryptic::Store() {
  CReplaceFile file;
  if (!file.Open(m_strPathName, CFile::modeCreate | CFile::typeBinary | CFile::modeWrite)) {
    AfxMessageBox(u"Could not open file.", MB_OK | MB_ICONWARNING, 0);
    return 0;
  }
  CMemFile memory(1024);
  CArchive ar(&memory, CArchive::store, 4096, nullptr);
  m_pObject->Serialize(ar);
  // Bytes still pending in the archive reach the memory file only here.
  ar.Close();
  Crypt(&memory, 1);
  memory.SeekToBegin();
  UINT n;
  do {
    n = memory.Read(m_buffer, sizeof m_buffer);
    file.Write(m_buffer, n);
  } while (n == sizeof m_buffer);
  file.Close();
  return 1;
}

void ArchiveCryptic::Crypt(CFile* file, int direction) {
  file->SeekToBegin();
  int p = 0;
  const int keyLength = m_key.GetSize();
  UINT n;
  do {
    n = file->Read(m_buffer, sizeof m_buffer);
    for (UINT i = 0; i < n; ++i) {
      const BYTE k = m_key.GetAt(p);  // raises CInvalidArgException outside the key
      m_buffer[i] = static_cast<BYTE>(direction ? m_buffer[i] + k : m_buffer[i] - k);
      p = p + 1 > keyLength - 1 ? 0 : p + 1;
    }
    file->Seek(-static_cast<LONGLONG>(n), CFile::current);
    file->Write(m_buffer, n);
  } while (n == sizeof m_buffer);
}
