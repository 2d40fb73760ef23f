#include "classlib/cfile.h"

#include "classlib/file_system.h"

namespace {

bool PathTooLong(const CString& path) {
  return path.GetLength() >= MAX_PATH || CFile::FullPath(path).GetLength() >= MAX_PATH;
}

void Fill(CFileException* error, int cause, int osError, const CString& path) {
  if (error) *error = CFileException(cause, osError, CFile::FullPath(path));
}

FileOpenMode ModeOf(UINT flags) {
  FileOpenMode mode;
  mode.read = (flags & 3) != CFile::modeWrite;
  mode.write = (flags & 3) != CFile::modeRead;
  mode.create = (flags & CFile::modeCreate) != 0;
  mode.truncate = (flags & CFile::modeNoTruncate) == 0;
  mode.inheritable = (flags & CFile::modeNoInherit) == 0;
  // What others may do while the file is open; compatibility mode is exclusive, as
  // on Windows.
  switch (flags & 0x70) {
    case CFile::shareDenyWrite: mode.share = kShareRead; break;
    case CFile::shareDenyRead: mode.share = kShareWrite; break;
    case CFile::shareDenyNone: mode.share = kShareRead | kShareWrite; break;
    default: mode.share = kShareNone; break;
  }
  return mode;
}

}  // namespace

CString CFile::FullPath(const CString& path) { return CString(FullFilePath(path.str())); }

CFile::~CFile() { CFile::Abort(); }

BOOL CFile::Open(const CString& path, UINT flags, CFileException* error) {
  if (IsOpen()) Abort();
  if (path.IsEmpty() || PathTooLong(path)) {
    Fill(error, CFileException::badPath, file_error::kNameTooLong, path);
    return FALSE;
  }
  FileHandle file = kNoFile;
  int err = 0;
  if (!FileSystem::Current().Open(path.str(), ModeOf(flags), file, err)) {
    Fill(error, FileErrorCause(err), err, path);
    return FALSE;
  }
  m_fd = file;
  m_strFileName = FullPath(path);
  return TRUE;
}

void CFile::Fail(int error) const { throw CFileException(FileErrorCause(error), error, m_strFileName); }

UINT CFile::Read(void* buffer, UINT count) {
  if (count == 0) return 0;
  if (!IsOpen()) Fail(file_error::kInvalidHandle);
  UINT done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < count) {
    std::uint32_t n = 0;
    int err = 0;
    if (!FileSystem::Current().Read(m_fd, out + done, count - done, n, err)) Fail(err);
    if (n == 0) break;
    done += n;
  }
  return done;
}

void CFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  if (!IsOpen()) Fail(file_error::kInvalidHandle);
  std::uint32_t done = 0;
  int err = 0;
  if (!FileSystem::Current().Write(m_fd, buffer, count, done, err)) Fail(err);
  if (done < count) Fail(file_error::kDiskFull);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  if (!IsOpen()) Fail(file_error::kInvalidHandle);
  const FileOrigin origin = from == begin ? FileOrigin::begin : from == current ? FileOrigin::current : FileOrigin::end;
  std::uint64_t position = 0;
  int err = 0;
  if (!FileSystem::Current().Seek(m_fd, offset, origin, position, err)) {
    throw CFileException(CFileException::badSeek, err, m_strFileName);
  }
  return position;
}

ULONGLONG CFile::GetLength() const {
  std::uint64_t size = 0;
  int err = file_error::kInvalidHandle;
  if (!IsOpen() || !FileSystem::Current().Length(m_fd, size, err)) Fail(err);
  return size;
}

ULONGLONG CFile::GetPosition() const {
  std::uint64_t position = 0;
  int err = file_error::kInvalidHandle;
  if (!IsOpen() || !FileSystem::Current().Seek(m_fd, 0, FileOrigin::current, position, err)) Fail(err);
  return position;
}

void CFile::Close() {
  if (!IsOpen()) return;
  const FileHandle file = m_fd;
  m_fd = kNoFile;
  int err = 0;
  if (!FileSystem::Current().Close(file, err)) Fail(err);
}

void CFile::Abort() {
  if (!IsOpen()) return;
  int ignored = 0;
  FileSystem::Current().Close(m_fd, ignored);
  m_fd = kNoFile;
}

// CReplaceFile

CReplaceFile::~CReplaceFile() { Discard(); }

BOOL CReplaceFile::Open(const CString& path, UINT flags, CFileException* error) {
  Discard();
  if (path.IsEmpty() || PathTooLong(path) || (flags & 3) == modeRead) {
    Fill(error, CFileException::badPath, file_error::kNameTooLong, path);
    return FALSE;
  }
  FileReplacement replacement;
  int err = 0;
  if (!FileSystem::Current().CreateTemporary(FullPath(path).str(), replacement, err)) {
    Fill(error, replacement.cause ? replacement.cause : FileErrorCause(err), err, path);
    return FALSE;
  }
  m_fd = replacement.file;
  m_replacement = std::move(replacement);
  m_strFileName = FullPath(path);
  return TRUE;
}

void CReplaceFile::Close() {
  if (!IsOpen()) return;
  FileSystem& files = FileSystem::Current();
  const FileHandle file = m_fd;
  m_fd = kNoFile;
  int err = 0;
  int closeErr = 0;
  const bool flushed = files.Flush(file, err);
  const bool closed = files.Close(file, closeErr);
  bool ok = flushed && closed;
  if (flushed && !closed) err = closeErr;
  ReleaseTarget();
  if (ok) ok = files.Commit(m_replacement, err);
  if (!ok) {
    Discard();
    Fail(err);
  }
  ReleaseHandles();
  m_replacement = FileReplacement();
}

void CReplaceFile::Abort() { Discard(); }

void CReplaceFile::ReleaseTarget() {
  if (m_replacement.held == kNoFile) return;
  int ignored = 0;
  FileSystem::Current().Close(m_replacement.held, ignored);
  m_replacement.held = kNoFile;
}

void CReplaceFile::ReleaseHandles() {
  int ignored = 0;
  // An unnamed temporary file goes with its last handle.
  for (FileHandle* handle : {&m_replacement.unnamed, &m_replacement.folder}) {
    if (*handle != kNoFile) FileSystem::Current().Close(*handle, ignored);
    *handle = kNoFile;
  }
}

void CReplaceFile::Discard() {
  int ignored = 0;
  if (IsOpen()) {
    FileSystem::Current().Close(m_fd, ignored);
    m_fd = kNoFile;
  }
  ReleaseTarget();
  ReleaseHandles();
  if (!m_replacement.temporary.empty()) FileSystem::Current().Remove(m_replacement.temporary, ignored);
  m_replacement = FileReplacement();
}
