#pragma once

#include <algorithm>
#include <filesystem>
#include <limits>
#include <vector>

#include "archive/request_key.h"
#include "classlib/arrays.h"
#include "classlib/cfile.h"
#include "classlib/cobject.h"
#include "classlib/cstring.h"

/// Calls visit(start, count) for consecutive pieces that together cover bytes 0 to
/// length: each piece but the last is the largest whole number of key lengths that a
/// UINT count holds, so every piece begins at key byte 0 and a memory file can hand
/// it out as one window. Nothing is visited for length 0; otherwise keyLength must
/// not be 0. The arithmetic is 64-bit, so any length a file can hold is covered.
template <typename Visit>
void ForEachKeyAlignedPiece(ULONGLONG length, UINT keyLength, Visit&& visit) {
  if (length == 0) return;
  const ULONGLONG most = std::numeric_limits<UINT>::max() / keyLength * keyLength;
  for (ULONGLONG start = 0; start < length; start += most) {
    visit(start, static_cast<UINT>(std::min(most, length - start)));
  }
}

/// Writes one serialisable object to a file in enciphered form: serialised into
/// memory, each byte added to the request key byte at its offset modulo the key
/// length, then written as a new file that replaces the target only when complete.
class ArchiveCryptic {
 public:
  /// Reads the request key setting from its default place. Raises
  /// CRequestKeyException when it is missing, unreadable, malformed or not 394 bytes.
  ArchiveCryptic();
  /// Reads the request key setting from keyFile, with the same failures.
  explicit ArchiveCryptic(const std::filesystem::path& keyFile);
  /// Takes the key bytes of a setting already read.
  explicit ArchiveCryptic(const RequestKey& key);
  virtual ~ArchiveCryptic();

  /// Serialises *m_pObject, enciphers it and writes it to m_strPathName:
  /// Store(*m_pObject, m_strPathName, openError).
  int Store(CFileException* openError = nullptr);

  /// Writes object to path as a request file: EncodeRequest's bytes, in writes of
  /// 100 bytes through m_buffer. Gives 1 when the file was written. When the file
  /// cannot be opened, shows "Could not open file." (MB_OK | MB_ICONWARNING) and gives
  /// 0 with nothing created or changed; openError, when passed, then holds why, as
  /// CFile::Open fills it. Write, close and memory failures raise CFileException or
  /// CMemoryException and leave an existing target as it was. Leaves m_strPathName
  /// and m_pObject alone. Defined beside EncodeRequest, in request_codec.cpp.
  int Store(CObject& object, const CString& path, CFileException* openError = nullptr);

  /// Enciphers (nonzero direction) or deciphers the whole contents of file in place:
  /// the byte at offset i meets key byte i modulo the key length, and the position
  /// ends at the end of the data. Other files pass through m_buffer in blocks of 100
  /// bytes, the key position running on across them; a memory file is changed where
  /// its bytes lie. An empty key raises CInvalidArgException at the first byte.
  void Crypt(CFile* file, int direction);

  CString m_strPathName;
  CByteArray m_key;
  CObject* m_pObject = nullptr;
  BYTE m_buffer[100];

 private:
  void FillKey(const std::filesystem::path& keyFile);
};
