#pragma once

#include <memory>
#include <string>

#include "classlib/cfile.h"
#include "classlib/cmemfile.h"
#include "classlib/cstring.h"
#include "classlib/exceptions.h"

/// A one-way byte stream between records and a file: little-endian integers,
/// UTF-16 strings with a marker and a length prefix, element counts. Direction
/// mismatches raise CArchiveException 2 (store while loading) and 4 (load while
/// storing) before any byte moves; running out of data raises cause 3.
class CArchive {
 public:
  enum Mode : UINT { store = 0, load = 1 };

  /// Works on file, which it neither owns nor closes. A buffer size below 128 is raised
  /// to 128. Over a memory file the archive addresses the file's storage directly.
  CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;
  /// Closes an archive that is still attached; errors are swallowed there.
  ~CArchive();

  bool IsStoring() const { return !(m_nMode & load); }
  bool IsLoading() const { return (m_nMode & load) != 0; }
  CFile* GetFile() const { return m_pFile; }

  CArchive& operator<<(BYTE value);
  CArchive& operator<<(WORD value);
  CArchive& operator<<(LONG value);
  CArchive& operator<<(DWORD value);
  CArchive& operator<<(ULONGLONG value);
  CArchive& operator<<(const CString& value);

  CArchive& operator>>(BYTE& value);
  CArchive& operator>>(WORD& value);
  CArchive& operator>>(LONG& value);
  CArchive& operator>>(DWORD& value);
  CArchive& operator>>(ULONGLONG& value);
  CArchive& operator>>(CString& value);

  /// Raises CInvalidArgException for a string of more than 0x7FFFFFFF code units: its
  /// byte count would not fit the 32-bit count that loading accepts. Storing checks
  /// it before any byte is written, loading before any text is read.
  static void CheckStringUnits(ULONGLONG units);

  /// A count below 0xFFFF as one word, otherwise 0xFFFF and the 32-bit count.
  void WriteCount(DWORD count);
  DWORD ReadCount();

  /// What precedes a string's text: its length and the width of its characters.
  struct StringHeader {
    ULONGLONG length = 0;  // characters: 16-bit code units when wide, else bytes
    bool wide = false;
  };
  /// The Unicode marker FF FE FF and the shortest length prefix for units 16-bit code
  /// units: one byte below 0xFF, 0xFF and a word below 0xFFFE, else 0xFF, 0xFFFF and
  /// the 32-bit length. Raises CInvalidArgException (CheckStringUnits) first.
  void WriteStringHeader(ULONGLONG units);
  /// Reads a length prefix, with the marker where there is one (then wide), in any of
  /// the forms loading accepts, 64-bit included. A 64-bit length above 0x7FFFFFFF
  /// raises cause 1 (genericException).
  StringHeader ReadStringHeader();

  /// Stores count raw bytes.
  void Write(const void* data, UINT count);
  /// Loads up to count raw bytes; fewer only at the end of the file.
  UINT Read(void* data, UINT count);

  /// Store: passes pending bytes to the file. Load: puts the file position back
  /// just behind the last byte consumed.
  void Flush();
  /// Flushes and detaches from the file.
  void Close();

 private:
  void CheckStoring() const;
  void CheckLoading() const;
  void StoreFixed(const BYTE* bytes, UINT width);
  void LoadFixed(BYTE* bytes, UINT width);
  /// Makes at least want bytes available to consume, if the file still has them.
  void FillBuffer(UINT want);
  /// Delivers exactly count bytes or raises cause 3.
  void ReadExact(void* data, UINT count);
  /// The text of a string: length 16-bit units, or length 8-bit bytes, read in pieces
  /// so that a length prefix claims no more memory than the data behind it supplies.
  std::u16string ReadUnits(ULONGLONG length);
  std::string ReadBytes(ULONGLONG length);
  void NewWindow();
  /// Store: hands the bytes stored since the last flush to the file. Load: leaves the
  /// file just behind the last byte consumed. Afterwards nothing is pending.
  void PassPending();

  CFile* m_pFile;
  UINT m_nMode;
  UINT m_nBufSize;
  CString m_strFileName;
  CMemFile* m_pMemFile = nullptr;  // set when working straight on a memory file's storage
  std::unique_ptr<BYTE[]> m_ownBuffer;
  BYTE* m_lpBufStart = nullptr;
  BYTE* m_lpBufCur = nullptr;
  BYTE* m_lpBufMax = nullptr;  // store: end of room; load: end of unconsumed bytes
};
