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
  const Result<FileHandle> file = FileSystem::Current().Open(path.str(), ModeOf(flags));
  if (!file) {
    Fill(error, FileErrorCause(file.error().code), file.error().code, path);
    return FALSE;
  }
  m_fd = *file;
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
    const Result<std::uint32_t> n = FileSystem::Current().Read(m_fd, out + done, count - done);
    if (!n) Fail(n.error().code);
    if (*n == 0) break;
    done += *n;
  }
  return done;
}

void CFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  if (!IsOpen()) Fail(file_error::kInvalidHandle);
  const Result<std::uint32_t> done = FileSystem::Current().Write(m_fd, buffer, count);
  if (!done) Fail(done.error().code);
  if (*done < count) Fail(file_error::kDiskFull);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  if (!IsOpen()) Fail(file_error::kInvalidHandle);
  const FileOrigin origin = from == begin ? FileOrigin::begin : from == current ? FileOrigin::current : FileOrigin::end;
  const Result<std::uint64_t> position = FileSystem::Current().Seek(m_fd, offset, origin);
  if (!position) throw CFileException(CFileException::badSeek, position.error().code, m_strFileName);
  return *position;
}

ULONGLONG CFile::GetLength() const {
  if (!IsOpen()) Fail(file_error::kInvalidHandle);
  const Result<std::uint64_t> size = FileSystem::Current().Length(m_fd);
  if (!size) Fail(size.error().code);
  return *size;
}

ULONGLONG CFile::GetPosition() const {
  if (!IsOpen()) Fail(file_error::kInvalidHandle);
  const Result<std::uint64_t> position = FileSystem::Current().Seek(m_fd, 0, FileOrigin::current);
  if (!position) Fail(position.error().code);
  return *position;
}

void CFile::Close() {
  if (!IsOpen()) return;
  const FileHandle file = m_fd;
  m_fd = kNoFile;
  const Result<void> closed = FileSystem::Current().Close(file);
  if (!closed) Fail(closed.error().code);
}

void CFile::Abort() {
  if (!IsOpen()) return;
  (void)FileSystem::Current().Close(m_fd);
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
  Result<FileReplacement> replacement = FileSystem::Current().CreateTemporary(FullPath(path).str());
  if (!replacement) {
    const SystemError& why = replacement.error();
    Fill(error, why.cause ? why.cause : FileErrorCause(why.code), why.code, path);
    return FALSE;
  }
  m_fd = replacement->file;
  m_replacement = std::move(replacement).value();
  m_strFileName = FullPath(path);
  return TRUE;
}

void CReplaceFile::Close() {
  if (!IsOpen()) return;
  FileSystem& files = FileSystem::Current();
  const FileHandle file = m_fd;
  m_fd = kNoFile;
  const Result<void> flushed = files.Flush(file);
  const Result<void> closed = files.Close(file);
  ReleaseTarget();
  // The first failure is the one reported.
  const Result<void> done = !flushed ? flushed : !closed ? closed : files.Commit(m_replacement);
  if (!done) {
    Discard();
    Fail(done.error().code);
  }
  ReleaseHandles();
  m_replacement = FileReplacement();
}

void CReplaceFile::Abort() { Discard(); }

void CReplaceFile::ReleaseTarget() {
  if (m_replacement.held == kNoFile) return;
  (void)FileSystem::Current().Close(m_replacement.held);
  m_replacement.held = kNoFile;
}

void CReplaceFile::ReleaseHandles() {
  // An unnamed temporary file goes with its last handle.
  for (FileHandle* handle : {&m_replacement.unnamed, &m_replacement.folder}) {
    if (*handle != kNoFile) (void)FileSystem::Current().Close(*handle);
    *handle = kNoFile;
  }
}

void CReplaceFile::Discard() {
  if (IsOpen()) {
    (void)FileSystem::Current().Close(m_fd);
    m_fd = kNoFile;
  }
  ReleaseTarget();
  ReleaseHandles();
  if (!m_replacement.temporary.empty()) (void)FileSystem::Current().Remove(m_replacement.temporary);
  m_replacement = FileReplacement();
}
