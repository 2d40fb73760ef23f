// Windows: CFile and CReplaceFile over CreateFileW and its kin, paths in UTF-16 throughout.
#include <algorithm>
#include <cstring>
#include <random>

#include "classlib/cfile.h"
#include "classlib/file_win32.h"

namespace {
constexpr bool Same(win32::FileCause cause, CFileException::Cause own) {
  return static_cast<int>(cause) == static_cast<int>(own);
}
}  // namespace
static_assert(Same(win32::kCauseGeneric, CFileException::genericException) &&
              Same(win32::kCauseFileNotFound, CFileException::fileNotFound) &&
              Same(win32::kCauseBadPath, CFileException::badPath) &&
              Same(win32::kCauseTooManyOpenFiles, CFileException::tooManyOpenFiles) &&
              Same(win32::kCauseAccessDenied, CFileException::accessDenied) &&
              Same(win32::kCauseInvalidFile, CFileException::invalidFile) &&
              Same(win32::kCauseRemoveCurrentDir, CFileException::removeCurrentDir) &&
              Same(win32::kCauseDirectoryFull, CFileException::directoryFull) &&
              Same(win32::kCauseBadSeek, CFileException::badSeek) &&
              Same(win32::kCauseHardIO, CFileException::hardIO) &&
              Same(win32::kCauseSharingViolation, CFileException::sharingViolation) &&
              Same(win32::kCauseLockViolation, CFileException::lockViolation) &&
              Same(win32::kCauseDiskFull, CFileException::diskFull) &&
              Same(win32::kCauseEndOfFile, CFileException::endOfFile));

namespace {

constexpr std::uint32_t kErrorInvalidHandle = 6;
constexpr std::uint32_t kErrorHandleDiskFull = 39;

bool PathTooLong(const CString& path) {
  return path.GetLength() >= MAX_PATH || CFile::FullPath(path).GetLength() >= MAX_PATH;
}

CFileException Failure(std::uint32_t error, const CString& fullPath) {
  return CFileException(win32::FileErrorCause(error), static_cast<int>(error), fullPath);
}

void Fill(CFileException* error, int cause, std::uint32_t osError, const CString& path) {
  if (error) *error = CFileException(cause, static_cast<int>(osError), CFile::FullPath(path));
}

// CReplaceFile keeps its temporary file's UTF-16 name in a byte string, unit by unit.
std::string PackUnits(const std::u16string& units) {
  std::string bytes(units.size() * sizeof(char16_t), '\0');
  std::memcpy(bytes.data(), units.data(), bytes.size());
  return bytes;
}
std::u16string UnpackUnits(const std::string& bytes) {
  std::u16string units(bytes.size() / sizeof(char16_t), u'\0');
  std::memcpy(units.data(), bytes.data(), units.size() * sizeof(char16_t));
  return units;
}

}  // namespace

CString CFile::FullPath(const CString& path) {
  if (path.IsEmpty()) return path;
  return CString(win32::FullPathName(path.str()));
}

CFile::~CFile() { CFile::Abort(); }

BOOL CFile::Open(const CString& path, UINT flags, CFileException* error) {
  if (IsOpen()) Abort();
  if (path.IsEmpty() || PathTooLong(path)) {
    Fill(error, CFileException::badPath, win32::kErrorFilenameExcedRange, path);
    return FALSE;
  }
  std::uint32_t access = 0;
  switch (flags & 3) {
    case modeRead: access = win32::kGenericRead; break;
    case modeWrite: access = win32::kGenericWrite; break;
    default: access = win32::kGenericRead | win32::kGenericWrite; break;
  }
  // The share flags say what others may do while the file is open; compatibility
  // mode is exclusive, as on Windows.
  std::uint32_t share = 0;
  switch (flags & 0x70) {
    case shareDenyWrite: share = win32::kShareRead; break;
    case shareDenyRead: share = win32::kShareWrite; break;
    case shareDenyNone: share = win32::kShareRead | win32::kShareWrite; break;
    default: share = 0; break;
  }
  std::uint32_t disposition = win32::kOpenExisting;
  if (flags & modeCreate) disposition = (flags & modeNoTruncate) ? win32::kOpenAlways : win32::kCreateAlways;
  std::uint32_t err = 0;
  const int file = win32::CreateFile(path.str(), access, share, disposition, (flags & modeNoInherit) == 0, err);
  if (file == -1) {
    Fill(error, win32::FileErrorCause(err), err, path);
    return FALSE;
  }
  m_fd = file;
  m_strFileName = FullPath(path);
  return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
  if (count == 0) return 0;
  if (!IsOpen()) throw Failure(kErrorInvalidHandle, m_strFileName);
  UINT done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < count) {
    std::uint32_t n = 0;
    std::uint32_t err = 0;
    if (!win32::ReadFile(m_fd, out + done, count - done, n, err)) throw Failure(err, m_strFileName);
    if (n == 0) break;
    done += n;
  }
  return done;
}

void CFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  if (!IsOpen()) throw Failure(kErrorInvalidHandle, m_strFileName);
  std::uint32_t n = 0;
  std::uint32_t err = 0;
  if (!win32::WriteFile(m_fd, buffer, count, n, err)) throw Failure(err, m_strFileName);
  // A write to a disk file that completes short has run out of room.
  if (n < count) throw Failure(kErrorHandleDiskFull, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  if (!IsOpen()) throw Failure(kErrorInvalidHandle, m_strFileName);
  const std::uint32_t origin = from == begin ? win32::kFileBegin : from == current ? win32::kFileCurrent : win32::kFileEnd;
  std::uint64_t position = 0;
  std::uint32_t err = 0;
  if (!win32::SetFilePointer(m_fd, offset, origin, position, err)) {
    throw CFileException(CFileException::badSeek, static_cast<int>(err), m_strFileName);
  }
  return position;
}

ULONGLONG CFile::GetLength() const {
  std::uint64_t size = 0;
  std::uint32_t err = kErrorInvalidHandle;
  if (!IsOpen() || !win32::GetFileSize(m_fd, size, err)) throw Failure(err, m_strFileName);
  return size;
}

ULONGLONG CFile::GetPosition() const {
  std::uint64_t position = 0;
  std::uint32_t err = kErrorInvalidHandle;
  if (!IsOpen() || !win32::SetFilePointer(m_fd, 0, win32::kFileCurrent, position, err)) {
    throw Failure(err, m_strFileName);
  }
  return position;
}

void CFile::Close() {
  if (!IsOpen()) return;
  const int file = m_fd;
  m_fd = -1;
  std::uint32_t err = 0;
  if (!win32::CloseHandle(file, err)) throw Failure(err, m_strFileName);
}

void CFile::Abort() {
  if (!IsOpen()) return;
  std::uint32_t ignored = 0;
  win32::CloseHandle(m_fd, ignored);
  m_fd = -1;
}

// CReplaceFile

CReplaceFile::~CReplaceFile() { Discard(); }

BOOL CReplaceFile::Open(const CString& path, UINT flags, CFileException* error) {
  Discard();
  if (path.IsEmpty() || PathTooLong(path) || (flags & 3) == modeRead) {
    Fill(error, CFileException::badPath, win32::kErrorFilenameExcedRange, path);
    return FALSE;
  }
  const std::u16string target = FullPath(path).str();
  const auto separator = target.find_last_of(u"\\/");
  const std::u16string folder = target.substr(0, separator == std::u16string::npos ? 0 : separator + 1);
  if (separator == std::u16string::npos || separator + 1 == target.size()) {
    Fill(error, CFileException::badPath, win32::kErrorFilenameExcedRange, path);
    return FALSE;
  }
  // An existing target must be a file that may be written: the replace would
  // otherwise overwrite a file that a plain open would have refused.
  std::uint32_t err = 0;
  const win32::PathKind kind = win32::QueryPath(target, err);
  if (kind.exists && (kind.folder || kind.readOnly)) {
    Fill(error, CFileException::accessDenied, win32::kErrorAccessDenied, path);
    return FALSE;
  }
  // A short name beside the target, so that the temporary path is at most a few
  // characters longer than the folder.
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char16_t suffix[13];
    const auto value = static_cast<unsigned>(random());
    for (int i = 0; i < 8; ++i) suffix[i] = u"0123456789abcdef"[(value >> (28 - 4 * i)) & 0xF];
    std::copy_n(u".tmp", 5, suffix + 8);
    const std::u16string temp = folder + u"~tlv" + suffix;
    if (temp.size() >= static_cast<size_t>(MAX_PATH)) {
      Fill(error, CFileException::badPath, win32::kErrorFilenameExcedRange, path);
      return FALSE;
    }
    const int file = win32::CreateFile(temp, win32::kGenericWrite, 0, win32::kCreateNew, false, err);
    if (file != -1) {
      m_fd = file;
      m_tempPath = PackUnits(temp);
      m_targetPath.clear();
      m_strFileName = CString(target);
      return TRUE;
    }
    if (err != win32::kErrorFileExists) {
      Fill(error, win32::FileErrorCause(err), err, path);
      return FALSE;
    }
  }
  Fill(error, CFileException::accessDenied, win32::kErrorFileExists, path);
  return FALSE;
}

void CReplaceFile::Close() {
  if (!IsOpen()) return;
  const int file = m_fd;
  m_fd = -1;
  std::uint32_t err = 0;
  std::uint32_t closeErr = 0;
  const bool flushed = win32::FlushFileBuffers(file, err);
  if (!win32::CloseHandle(file, closeErr) && flushed) err = closeErr;
  bool ok = flushed && err == 0;
  if (ok) {
    const std::u16string temp = UnpackUnits(m_tempPath);
    const std::u16string& target = m_strFileName.str();
    std::uint32_t queryErr = 0;
    // ReplaceFileW keeps the old file's attributes and security; a new file is moved
    // into place, the move written through before it returns.
    if (win32::QueryPath(target, queryErr).exists) {
      const std::u16string backup = temp.substr(0, temp.size() - 4) + u".old";
      ok = win32::ReplaceFile(target, temp, backup, err);
      if (ok) win32::DeleteFile(backup);
    } else {
      ok = win32::MoveFile(temp, target, err);
    }
  }
  if (!ok) {
    Discard();
    throw Failure(err, m_strFileName);
  }
  m_tempPath.clear();
}

void CReplaceFile::Abort() { Discard(); }

void CReplaceFile::Discard() {
  if (IsOpen()) {
    std::uint32_t ignored = 0;
    win32::CloseHandle(m_fd, ignored);
    m_fd = -1;
  }
  if (!m_tempPath.empty()) {
    win32::DeleteFile(UnpackUnits(m_tempPath));
    m_tempPath.clear();
  }
}
