#include "archive/carchive.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "classlib/ansi_text.h"

namespace {

// Text is read in pieces of this many bytes, so that a length prefix can claim no
// more memory than the data behind it supplies, plus one piece.
constexpr UINT kTextPiece = 128 * 1024;

[[noreturn]] void EndOfData() { throw CArchiveException(CArchiveException::endOfFile, {}); }

// Code units to and from their little-endian bytes, in place.
void UnitsFromLittleEndian(char16_t* units, size_t count) {
  if constexpr (std::endian::native == std::endian::little) return;
  auto* bytes = reinterpret_cast<BYTE*>(units);
  for (size_t i = 0; i < count; ++i) {
    BYTE lo = bytes[2 * i], hi = bytes[2 * i + 1];
    units[i] = static_cast<char16_t>(lo | (hi << 8));
  }
}

}  // namespace

CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void* buffer)
    : m_pFile(file), m_nMode(mode), m_nBufSize(bufferSize < 128 ? 128u : static_cast<UINT>(bufferSize)) {
  m_strFileName = file->GetFilePath();
  if (file->HasDirectBuffer()) m_pMemFile = dynamic_cast<CMemFile*>(file);
  if (m_pMemFile) {
    NewWindow();
    return;
  }
  if (buffer) {
    m_lpBufStart = static_cast<BYTE*>(buffer);
  } else {
    m_ownBuffer.reset(new (std::nothrow) BYTE[m_nBufSize]);
    if (!m_ownBuffer) throw CMemoryException();
    m_lpBufStart = m_ownBuffer.get();
  }
  m_lpBufCur = m_lpBufStart;
  m_lpBufMax = IsStoring() ? m_lpBufStart + m_nBufSize : m_lpBufStart;
}

CArchive::~CArchive() {
  if (m_pFile) {
    try {
      Close();
    } catch (...) {
    }
  }
}

void CArchive::NewWindow() {
  if (IsStoring()) {
    m_lpBufStart = m_pMemFile->WriteWindow(m_nBufSize);
    m_lpBufMax = m_lpBufStart + m_nBufSize;
  } else {
    UINT available = 0;
    m_lpBufStart = const_cast<BYTE*>(m_pMemFile->ReadWindow(available));
    m_lpBufMax = m_lpBufStart + available;
  }
  m_lpBufCur = m_lpBufStart;
}

void CArchive::CheckStoring() const {
  if (!m_pFile) throw CArchiveException(CArchiveException::genericException, m_strFileName);
  if (!IsStoring()) throw CArchiveException(CArchiveException::readOnly, m_strFileName);
}

void CArchive::CheckLoading() const {
  if (!m_pFile) throw CArchiveException(CArchiveException::genericException, m_strFileName);
  if (!IsLoading()) throw CArchiveException(CArchiveException::writeOnly, m_strFileName);
}

void CArchive::PassPending() {
  const UINT used = static_cast<UINT>(m_lpBufCur - m_lpBufStart);
  if (m_pMemFile) {
    if (IsStoring()) {
      m_pMemFile->CommitWrite(used);
    } else {
      m_pMemFile->CommitRead(used);
    }
    m_lpBufStart = m_lpBufCur;
  } else if (IsStoring()) {
    m_pFile->Write(m_lpBufStart, used);
    m_lpBufCur = m_lpBufStart;
  } else {
    const auto unconsumed = static_cast<LONGLONG>(m_lpBufMax - m_lpBufCur);
    if (unconsumed) m_pFile->Seek(-unconsumed, CFile::current);
    m_lpBufCur = m_lpBufMax = m_lpBufStart;
  }
}

void CArchive::Flush() {
  if (!m_pFile) return;
  PassPending();
  if (m_pMemFile) NewWindow();
}

void CArchive::Close() {
  if (!m_pFile) return;
  // No new window over a memory file: it would grow the storage for bytes that never come.
  PassPending();
  m_pFile = nullptr;
}

// Store side

void CArchive::StoreFixed(const BYTE* bytes, UINT width) {
  CheckStoring();
  if (static_cast<UINT>(m_lpBufMax - m_lpBufCur) < width) Flush();
  std::memcpy(m_lpBufCur, bytes, width);
  m_lpBufCur += width;
}

CArchive& CArchive::operator<<(BYTE value) {
  StoreFixed(&value, 1);
  return *this;
}

CArchive& CArchive::operator<<(WORD value) {
  const BYTE b[2] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
  StoreFixed(b, 2);
  return *this;
}

CArchive& CArchive::operator<<(DWORD value) {
  const BYTE b[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                     static_cast<BYTE>(value >> 24)};
  StoreFixed(b, 4);
  return *this;
}

CArchive& CArchive::operator<<(LONG value) { return *this << static_cast<DWORD>(value); }

void CArchive::Write(const void* data, UINT count) {
  CheckStoring();
  if (count == 0) return;
  const auto* in = static_cast<const BYTE*>(data);
  UINT room = static_cast<UINT>(m_lpBufMax - m_lpBufCur);
  UINT part = std::min(room, count);
  std::memcpy(m_lpBufCur, in, part);
  m_lpBufCur += part;
  in += part;
  count -= part;
  if (count == 0) return;
  Flush();
  const UINT direct = count / m_nBufSize * m_nBufSize;
  if (direct) {
    if (m_pMemFile && direct <= 0xFFFFFFFFu - m_nBufSize) {
      // One growth of the storage for the direct bytes and the window behind them.
      BYTE* window = m_pMemFile->WriteWindow(direct + m_nBufSize);
      std::memcpy(window, in, direct);
      m_pMemFile->CommitWrite(direct);
      NewWindow();
    } else {
      m_pFile->Write(in, direct);
      if (m_pMemFile) NewWindow();
    }
    in += direct;
    count -= direct;
  }
  std::memcpy(m_lpBufCur, in, count);
  m_lpBufCur += count;
}

void CArchive::CheckStringUnits(ULONGLONG units) {
  if (units > 0x7FFFFFFFu) throw CInvalidArgException();  // 2 * units must fit 32 bits
}

CArchive& CArchive::operator<<(ULONGLONG value) {
  BYTE b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<BYTE>(value >> (8 * i));
  StoreFixed(b, 8);
  return *this;
}

void CArchive::WriteStringHeader(ULONGLONG units) {
  CheckStoring();
  CheckStringUnits(units);
  *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFE);
  if (units < 0xFF) {
    *this << static_cast<BYTE>(units);
    return;
  }
  *this << static_cast<BYTE>(0xFF);
  if (units < 0xFFFE) {
    *this << static_cast<WORD>(units);
    return;
  }
  *this << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(units);
}

CArchive& CArchive::operator<<(const CString& value) {
  WriteStringHeader(value.str().size());
  if constexpr (std::endian::native == std::endian::little) {
    Write(value.c_str(), static_cast<UINT>(value.str().size() * 2));
  } else {
    for (char16_t unit : value.str()) *this << static_cast<WORD>(unit);
  }
  return *this;
}

void CArchive::WriteCount(DWORD count) {
  if (count < 0xFFFF) {
    *this << static_cast<WORD>(count);
  } else {
    *this << static_cast<WORD>(0xFFFF) << count;
  }
}

// Load side

void CArchive::FillBuffer(UINT want) {
  if (m_pMemFile) {
    Flush();
    return;
  }
  const UINT unconsumed = static_cast<UINT>(m_lpBufMax - m_lpBufCur);
  if (unconsumed) std::memmove(m_lpBufStart, m_lpBufCur, unconsumed);
  m_lpBufCur = m_lpBufStart;
  m_lpBufMax = m_lpBufStart + unconsumed;
  BYTE* const end = m_lpBufStart + m_nBufSize;
  while (static_cast<UINT>(m_lpBufMax - m_lpBufStart) < want && m_lpBufMax < end) {
    const UINT n = m_pFile->Read(m_lpBufMax, static_cast<UINT>(end - m_lpBufMax));
    if (n == 0) break;
    m_lpBufMax += n;
  }
}

void CArchive::LoadFixed(BYTE* bytes, UINT width) {
  CheckLoading();
  if (static_cast<UINT>(m_lpBufMax - m_lpBufCur) < width) {
    FillBuffer(width);
    if (static_cast<UINT>(m_lpBufMax - m_lpBufCur) < width) EndOfData();
  }
  std::memcpy(bytes, m_lpBufCur, width);
  m_lpBufCur += width;
}

CArchive& CArchive::operator>>(BYTE& value) {
  LoadFixed(&value, 1);
  return *this;
}

CArchive& CArchive::operator>>(WORD& value) {
  BYTE b[2];
  LoadFixed(b, 2);
  value = static_cast<WORD>(b[0] | (b[1] << 8));
  return *this;
}

CArchive& CArchive::operator>>(DWORD& value) {
  BYTE b[4];
  LoadFixed(b, 4);
  value = static_cast<DWORD>(b[0]) | (static_cast<DWORD>(b[1]) << 8) | (static_cast<DWORD>(b[2]) << 16) |
          (static_cast<DWORD>(b[3]) << 24);
  return *this;
}

CArchive& CArchive::operator>>(LONG& value) {
  DWORD d;
  *this >> d;
  value = static_cast<LONG>(d);
  return *this;
}

CArchive& CArchive::operator>>(ULONGLONG& value) {
  BYTE b[8];
  LoadFixed(b, 8);
  value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | b[i];
  return *this;
}

UINT CArchive::Read(void* data, UINT count) {
  CheckLoading();
  auto* out = static_cast<BYTE*>(data);
  UINT done = 0;
  while (done < count) {
    UINT available = static_cast<UINT>(m_lpBufMax - m_lpBufCur);
    if (available) {
      const UINT part = std::min(available, count - done);
      std::memcpy(out + done, m_lpBufCur, part);
      m_lpBufCur += part;
      done += part;
      continue;
    }
    const UINT left = count - done;
    if (!m_pMemFile && left >= m_nBufSize) {
      const UINT n = m_pFile->Read(out + done, left / m_nBufSize * m_nBufSize);
      if (n == 0) break;
      done += n;
      continue;
    }
    FillBuffer(std::min(left, m_nBufSize));
    if (m_lpBufMax == m_lpBufCur) break;
  }
  return done;
}

void CArchive::ReadExact(void* data, UINT count) {
  if (Read(data, count) != count) EndOfData();
}

CArchive::StringHeader CArchive::ReadStringHeader() {
  CheckLoading();
  StringHeader header;
  BYTE b;
  *this >> b;
  if (b < 0xFF) {
    header.length = b;
    return header;
  }
  WORD w;
  *this >> w;
  if (w == 0xFFFE) {  // the Unicode marker, never a length here
    header.wide = true;
    *this >> b;
    if (b < 0xFF) {
      header.length = b;
      return header;
    }
    *this >> w;
  }
  if (w < 0xFFFF) {
    header.length = w;
    return header;
  }
  DWORD d;
  *this >> d;
  if (d < 0xFFFFFFFFu) {
    header.length = d;
    return header;
  }
  ULONGLONG q;
  *this >> q;
  if (q > 0x7FFFFFFFu) throw CArchiveException(CArchiveException::genericException, {});
  header.length = q;
  return header;
}

CArchive& CArchive::operator>>(CString& value) {
  const StringHeader header = ReadStringHeader();
  if (header.wide) {
    value = CString(ReadUnits(header.length));
  } else {
    const std::string bytes = ReadBytes(header.length);
    std::u16string text = WidenAnsiText(bytes);
    value = CString(std::move(text));
  }
  return *this;
}

std::u16string CArchive::ReadUnits(ULONGLONG length) {
  CheckStringUnits(length);
  std::u16string text;
  ULONGLONG left = length * 2;
  // A memory file that already holds the whole text gives it in one piece.
  if (m_pMemFile && left > kTextPiece && left <= static_cast<ULONGLONG>(m_lpBufMax - m_lpBufCur)) {
    const auto units = static_cast<size_t>(length);  // at most 31 bits, as checked above
    WithMemoryException([&] { text.resize(units); });
    ReadExact(text.data(), static_cast<UINT>(left));
    UnitsFromLittleEndian(text.data(), units);
    return text;
  }
  while (left > 0) {
    const UINT piece = static_cast<UINT>(std::min<ULONGLONG>(left, kTextPiece));
    const size_t old = text.size();
    WithMemoryException([&] { text.resize(old + piece / 2); });
    ReadExact(text.data() + old, piece);
    UnitsFromLittleEndian(text.data() + old, piece / 2);
    left -= piece;
  }
  return text;
}

std::string CArchive::ReadBytes(ULONGLONG length) {
  std::string bytes;
  while (length > 0) {
    const UINT piece = static_cast<UINT>(std::min<ULONGLONG>(length, kTextPiece));
    const size_t old = bytes.size();
    WithMemoryException([&] { bytes.resize(old + piece); });
    ReadExact(bytes.data() + old, piece);
    length -= piece;
  }
  return bytes;
}

DWORD CArchive::ReadCount() {
  WORD w;
  *this >> w;
  if (w != 0xFFFF) return w;
  DWORD d;
  *this >> d;
  return d;
}
