#pragma once

#include <memory>

#include "classlib/cfile.h"

/// A file held in memory, growing its storage in whole steps of the growth size.
/// Allocation failure raises CMemoryException.
class CMemFile : public CFile {
 public:
  explicit CMemFile(UINT growBytes = 1024);
  ~CMemFile() override;

  BOOL Open(const CString&, UINT, CFileException* = nullptr) override { return FALSE; }
  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  ULONGLONG Seek(LONGLONG offset, UINT from) override;
  ULONGLONG GetLength() const override { return m_nFileSize; }
  ULONGLONG GetPosition() const override { return m_nPosition; }
  /// Sets the length, growing the storage as needed; the position is clipped to it.
  void SetLength(ULONGLONG length);
  void Close() override {}
  void Abort() override {}
  CString GetFilePath() const override { return {}; }

  bool HasDirectBuffer() const override { return true; }
  /// Storage for count bytes at the position, growing it as needed. The bytes become
  /// part of the file only through CommitWrite; the window is valid until the next
  /// call that may grow the storage.
  BYTE* WriteWindow(UINT count);
  /// Takes count bytes written into the last window: the position moves on by
  /// count and the length grows to cover it.
  void CommitWrite(UINT count);
  /// The bytes from the position to the end of the data.
  const BYTE* ReadWindow(UINT& available) const;
  /// Moves the position on by count bytes consumed from the read window.
  void CommitRead(UINT count);

  /// The whole contents: DataSize() bytes from Data().
  const BYTE* Data() const { return m_storage.get(); }
  size_t DataSize() const { return m_nFileSize; }

 private:
  void Reserve(ULONGLONG size);
  // The position as an offset into the storage; only called where it lies within it.
  size_t Offset() const { return static_cast<size_t>(m_nPosition); }

  UINT m_nGrowBytes;
  std::unique_ptr<BYTE[]> m_storage;
  // Sizes of the storage in memory, at most 32 bits (Reserve), so they fit a size_t
  // on either width; the position may lie past the end, as in a file.
  size_t m_nBufferSize = 0;
  size_t m_nFileSize = 0;
  ULONGLONG m_nPosition = 0;
};
