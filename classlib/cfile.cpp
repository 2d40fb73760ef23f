#include "classlib/cfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <random>

#include "classlib/fileops.h"

namespace {

bool PathTooLong(const CString& path) {
  return path.GetLength() >= MAX_PATH || CFile::FullPath(path).GetLength() >= MAX_PATH;
}

void Fill(CFileException* error, int cause, int err, const CString& path) {
  if (error) *error = CFileException(cause, err, CFile::FullPath(path));
}

}  // namespace

CString CFile::FullPath(const CString& path) {
  if (path.IsEmpty() || path[0] == u'/') return path;
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) return path;
  CString full = CString::FromUtf8(cwd);
  if (full.IsEmpty() || full[full.GetLength() - 1] != u'/') full += u'/';
  return full + path;
}

CFile::~CFile() { CFile::Abort(); }

BOOL CFile::Open(const CString& path, UINT flags, CFileException* error) {
  if (IsOpen()) Abort();
  if (path.IsEmpty() || PathTooLong(path)) {
    Fill(error, CFileException::badPath, ENAMETOOLONG, path);
    return FALSE;
  }
  int oflags = 0;
  switch (flags & 3) {
    case modeRead: oflags = O_RDONLY; break;
    case modeWrite: oflags = O_WRONLY; break;
    default: oflags = O_RDWR; break;
  }
  if (flags & modeCreate) oflags |= O_CREAT | ((flags & modeNoTruncate) ? 0 : O_TRUNC);
  if (flags & modeNoInherit) oflags |= O_CLOEXEC;
  int fd = FileOps::Current().Open(NativePath(path).c_str(), oflags, 0666);
  if (fd < 0) {
    Fill(error, CFileException::ErrnoToCause(errno), errno, path);
    return FALSE;
  }
  m_fd = fd;
  m_strFileName = FullPath(path);
  return TRUE;
}

void CFile::ThrowErrno(int err) const { throw CFileException(CFileException::ErrnoToCause(err), err, m_strFileName); }

UINT CFile::Read(void* buffer, UINT count) {
  if (count == 0) return 0;
  if (!IsOpen()) throw CFileException(CFileException::invalidFile, EBADF, m_strFileName);
  UINT done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = FileOps::Current().Read(m_fd, out + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno);
    }
    if (n == 0) break;
    done += static_cast<UINT>(n);
  }
  return done;
}

void CFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  if (!IsOpen()) throw CFileException(CFileException::invalidFile, EBADF, m_strFileName);
  UINT done = 0;
  const auto* in = static_cast<const char*>(buffer);
  while (done < count) {
    ssize_t n = FileOps::Current().Write(m_fd, in + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno);
    }
    if (n == 0) throw CFileException(CFileException::diskFull, ENOSPC, m_strFileName);
    done += static_cast<UINT>(n);
  }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  if (!IsOpen()) throw CFileException(CFileException::invalidFile, EBADF, m_strFileName);
  int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
  off_t pos = FileOps::Current().Seek(m_fd, static_cast<off_t>(offset), whence);
  if (pos < 0) throw CFileException(CFileException::badSeek, errno, m_strFileName);
  return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetLength() const {
  struct stat st {};
  if (!IsOpen() || ::fstat(m_fd, &st) != 0) throw CFileException(CFileException::invalidFile, EBADF, m_strFileName);
  return static_cast<ULONGLONG>(st.st_size);
}

ULONGLONG CFile::GetPosition() const {
  off_t pos = IsOpen() ? FileOps::Current().Seek(m_fd, 0, SEEK_CUR) : -1;
  if (pos < 0) throw CFileException(CFileException::invalidFile, EBADF, m_strFileName);
  return static_cast<ULONGLONG>(pos);
}

void CFile::Close() {
  if (!IsOpen()) return;
  int fd = m_fd;
  m_fd = -1;
  if (FileOps::Current().Close(fd) != 0) ThrowErrno(errno);
}

void CFile::Abort() {
  if (!IsOpen()) return;
  FileOps::Current().Close(m_fd);
  m_fd = -1;
}

// CReplaceFile

CReplaceFile::~CReplaceFile() { Discard(); }

BOOL CReplaceFile::Open(const CString& path, UINT flags, CFileException* error) {
  Discard();
  if (path.IsEmpty() || PathTooLong(path) || (flags & 3) == modeRead) {
    Fill(error, CFileException::badPath, ENAMETOOLONG, path);
    return FALSE;
  }
  const std::string target = NativePath(FullPath(path));
  const auto slash = target.rfind('/');
  const std::string folder = target.substr(0, slash + 1);
  const std::string name = target.substr(slash + 1);
  if (name.empty()) {
    Fill(error, CFileException::badPath, EISDIR, path);
    return FALSE;
  }
  // An existing target must be a file that this user may write: the rename would
  // otherwise replace a file that a plain open would have refused.
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) || ::access(target.c_str(), W_OK) != 0) {
      Fill(error, CFileException::accessDenied, S_ISDIR(st.st_mode) ? EISDIR : EACCES, path);
      return FALSE;
    }
  }
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
    std::string temp = folder + "." + name + suffix + ".tmp";
    int fd = FileOps::Current().Open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      m_fd = fd;
      m_tempPath = std::move(temp);
      m_targetPath = target;
      m_strFileName = FullPath(path);
      return TRUE;
    }
    if (errno != EEXIST) {
      Fill(error, CFileException::ErrnoToCause(errno), errno, path);
      return FALSE;
    }
  }
  Fill(error, CFileException::accessDenied, EEXIST, path);
  return FALSE;
}

void CReplaceFile::Close() {
  if (!IsOpen()) return;
  FileOps& ops = FileOps::Current();
  int fd = m_fd;
  m_fd = -1;
  int err = 0;
  if (ops.Fsync(fd) != 0) err = errno;
  if (ops.Close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ops.Rename(m_tempPath.c_str(), m_targetPath.c_str()) != 0) err = errno;
  if (err != 0) {
    Discard();
    ThrowErrno(err);
  }
  m_tempPath.clear();
  // Make the rename itself durable; the new file is complete whether or not this works.
  const std::string folder = m_targetPath.substr(0, m_targetPath.rfind('/') + 1);
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void CReplaceFile::Abort() { Discard(); }

void CReplaceFile::Discard() {
  if (IsOpen()) {
    FileOps::Current().Close(m_fd);
    m_fd = -1;
  }
  if (!m_tempPath.empty()) {
    FileOps::Current().Unlink(m_tempPath.c_str());
    m_tempPath.clear();
  }
}
