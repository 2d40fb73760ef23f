#include "classlib/cmemfile.h"

#include <cstring>
#include <new>

CMemFile::CMemFile(UINT growBytes) : m_nGrowBytes(growBytes ? growBytes : 1024) {}

CMemFile::~CMemFile() = default;

void CMemFile::Reserve(ULONGLONG size) {
  if (size <= m_nBufferSize) return;
  if (size > UINT32_MAX) throw CMemoryException();
  // Whole growth steps; at least double, so that many small writes stay linear.
  // Reckoned in 64 bits, so that doubling cannot overflow a 32-bit size_t.
  const ULONGLONG doubled = ULONGLONG{m_nBufferSize} * 2;
  ULONGLONG wanted = (size + m_nGrowBytes - 1) / m_nGrowBytes * m_nGrowBytes;
  if (wanted < doubled) wanted = (doubled + m_nGrowBytes - 1) / m_nGrowBytes * m_nGrowBytes;
  if (wanted > UINT32_MAX) wanted = UINT32_MAX;
  const auto bytes = static_cast<size_t>(wanted);  // at most 32 bits, as checked
  std::unique_ptr<BYTE[]> grown(new (std::nothrow) BYTE[bytes]);
  if (!grown) throw CMemoryException();
  if (m_nFileSize) std::memcpy(grown.get(), m_storage.get(), m_nFileSize);
  m_storage = std::move(grown);
  m_nBufferSize = bytes;
}

UINT CMemFile::Read(void* buffer, UINT count) {
  if (m_nPosition >= m_nFileSize || count == 0) return 0;
  const size_t at = Offset();
  size_t n = m_nFileSize - at;
  if (n > count) n = count;
  std::memcpy(buffer, m_storage.get() + at, n);
  m_nPosition += n;
  return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  Reserve(m_nPosition + count);
  const size_t at = Offset();
  if (at > m_nFileSize) std::memset(m_storage.get() + m_nFileSize, 0, at - m_nFileSize);
  std::memcpy(m_storage.get() + at, buffer, count);
  m_nPosition += count;
  if (at + count > m_nFileSize) m_nFileSize = at + count;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
  LONGLONG base = from == begin ? 0 : from == current ? static_cast<LONGLONG>(m_nPosition) : static_cast<LONGLONG>(m_nFileSize);
  LONGLONG target = base + offset;
  if (target < 0) throw CFileException(CFileException::badSeek, 0, {});
  m_nPosition = static_cast<ULONGLONG>(target);
  return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG length) {
  Reserve(length);
  const auto size = static_cast<size_t>(length);  // within the storage now
  if (size > m_nFileSize) std::memset(m_storage.get() + m_nFileSize, 0, size - m_nFileSize);
  m_nFileSize = size;
  if (m_nPosition > length) m_nPosition = length;
}

BYTE* CMemFile::WriteWindow(UINT count) {
  Reserve(m_nPosition + count);
  const size_t at = Offset();
  if (at > m_nFileSize) {
    std::memset(m_storage.get() + m_nFileSize, 0, at - m_nFileSize);
    m_nFileSize = at;
  }
  return m_storage.get() + at;
}

void CMemFile::CommitWrite(UINT count) {
  m_nPosition += count;
  if (m_nPosition > m_nFileSize) m_nFileSize = Offset();
}

const BYTE* CMemFile::ReadWindow(UINT& available) const {
  if (m_nPosition >= m_nFileSize) {
    available = 0;
    return m_storage.get();
  }
  const size_t at = Offset();
  available = static_cast<UINT>(m_nFileSize - at);  // the storage holds at most 32 bits
  return m_storage.get() + at;
}

void CMemFile::CommitRead(UINT count) { m_nPosition += count; }
