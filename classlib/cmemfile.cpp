#include "classlib/cmemfile.h"

#include <cstring>
#include <new>

CMemFile::CMemFile(UINT growBytes) : m_nGrowBytes(growBytes ? growBytes : 1024) {}

CMemFile::~CMemFile() = default;

void CMemFile::Reserve(ULONGLONG size) {
  if (size <= m_nBufferSize) return;
  if (size > UINT32_MAX) throw CMemoryException();
  // Whole growth steps; at least double, so that many small writes stay linear.
  ULONGLONG wanted = (size + m_nGrowBytes - 1) / m_nGrowBytes * m_nGrowBytes;
  if (wanted < m_nBufferSize * 2) wanted = (m_nBufferSize * 2 + m_nGrowBytes - 1) / m_nGrowBytes * m_nGrowBytes;
  if (wanted > UINT32_MAX) wanted = UINT32_MAX;
  std::unique_ptr<BYTE[]> grown(new (std::nothrow) BYTE[wanted]);
  if (!grown) throw CMemoryException();
  if (m_nFileSize) std::memcpy(grown.get(), m_storage.get(), m_nFileSize);
  m_storage = std::move(grown);
  m_nBufferSize = wanted;
}

UINT CMemFile::Read(void* buffer, UINT count) {
  if (m_nPosition >= m_nFileSize || count == 0) return 0;
  ULONGLONG n = m_nFileSize - m_nPosition;
  if (n > count) n = count;
  std::memcpy(buffer, m_storage.get() + m_nPosition, n);
  m_nPosition += n;
  return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  Reserve(m_nPosition + count);
  if (m_nPosition > m_nFileSize) std::memset(m_storage.get() + m_nFileSize, 0, m_nPosition - m_nFileSize);
  std::memcpy(m_storage.get() + m_nPosition, buffer, count);
  m_nPosition += count;
  if (m_nPosition > m_nFileSize) m_nFileSize = m_nPosition;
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
  if (length > m_nFileSize) std::memset(m_storage.get() + m_nFileSize, 0, length - m_nFileSize);
  m_nFileSize = length;
  if (m_nPosition > length) m_nPosition = length;
}

BYTE* CMemFile::WriteWindow(UINT count) {
  Reserve(m_nPosition + count);
  if (m_nPosition > m_nFileSize) {
    std::memset(m_storage.get() + m_nFileSize, 0, m_nPosition - m_nFileSize);
    m_nFileSize = m_nPosition;
  }
  return m_storage.get() + m_nPosition;
}

void CMemFile::CommitWrite(UINT count) {
  m_nPosition += count;
  if (m_nPosition > m_nFileSize) m_nFileSize = m_nPosition;
}

const BYTE* CMemFile::ReadWindow(UINT& available) const {
  if (m_nPosition >= m_nFileSize) {
    available = 0;
    return m_storage.get();
  }
  ULONGLONG n = m_nFileSize - m_nPosition;
  available = n > UINT32_MAX ? UINT32_MAX : static_cast<UINT>(n);
  return m_storage.get() + m_nPosition;
}

void CMemFile::CommitRead(UINT count) { m_nPosition += count; }
