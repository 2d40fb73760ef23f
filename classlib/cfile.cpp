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
  if (!IsOpen() || FileOps::Current().Fstat(m_fd, &st) != 0) throw CFileException(CFileException::invalidFile, EBADF, m_strFileName);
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

namespace {

// Longest chain of symbolic links followed, as the system itself allows.
constexpr int kMaxLinks = 40;

// Turns path into the file that a write through it reaches: the end of its chain of
// symbolic links, each relative link taken from the folder that holds the link. A
// missing end is fine (it is where the file will be created, as a write through a
// dangling link creates it). False with errno set when the chain cannot be followed.
bool FollowLinks(FileOps& ops, std::string& path) {
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat st {};
    if (ops.Lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISLNK(st.st_mode)) return true;
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ops.Readlink(path.c_str(), link.data(), link.size());
    if (n < 0) return false;
    if (static_cast<size_t>(n) >= link.size()) return errno = ENAMETOOLONG, false;
    link.resize(static_cast<size_t>(n));
    if (link.empty()) return errno = ENOENT, false;
    path = link[0] == '/' ? link : path.substr(0, path.rfind('/') + 1) + link;
  }
  return errno = ELOOP, false;
}

}  // namespace

CReplaceFile::~CReplaceFile() { Discard(); }

BOOL CReplaceFile::Open(const CString& path, UINT flags, CFileException* error) {
  Discard();
  if (path.IsEmpty() || PathTooLong(path) || (flags & 3) == modeRead) {
    Fill(error, CFileException::badPath, ENAMETOOLONG, path);
    return FALSE;
  }
  FileOps& ops = FileOps::Current();
  // A link stays a link: the file replaced is the one it leads to, in that file's folder.
  std::string target = NativePath(FullPath(path));
  if (!FollowLinks(ops, target)) {
    Fill(error, CFileException::ErrnoToCause(errno), errno, path);
    return FALSE;
  }
  const auto slash = target.rfind('/');
  const std::string folder = target.substr(0, slash + 1);
  if (slash + 1 == target.size()) {
    Fill(error, CFileException::badPath, EISDIR, path);
    return FALSE;
  }
  m_strFileName = FullPath(path);
  m_targetPath = target;
  // An existing target must be a file that this user may write: the rename would
  // otherwise replace a file that a plain open would have refused.
  struct stat old {};
  const bool exists = ops.Stat(target.c_str(), &old) == 0;
  if (exists) {
    if (!S_ISREG(old.st_mode) || ops.Access(target.c_str(), W_OK) != 0) {
      Fill(error, CFileException::accessDenied, S_ISDIR(old.st_mode) ? EISDIR : EACCES, path);
      return FALSE;
    }
    // A new file would leave the other names of this one with the old contents.
    if (old.st_nlink > 1) return OpenInPlace(path, error);
  }
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // A short name of fixed length: any name that is legal for the target leaves room.
    char name[32];
    std::snprintf(name, sizeof name, ".tlv%08x.tmp", static_cast<unsigned>(random()));
    std::string temp = folder + name;
    // Private until it has the old file's mode; a new target takes the umask.
    int fd = ops.Open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      // A folder that takes no new files still lets an existing writable file be
      // written where it lies.
      if (exists && (errno == EACCES || errno == EPERM)) return OpenInPlace(path, error);
      Fill(error, CFileException::ErrnoToCause(errno), errno, path);
      return FALSE;
    }
    m_fd = fd;
    m_tempPath = std::move(temp);
    if (exists) {
      // Owner and group where this process may give them (group alone for a member
      // of it), then the mode, which a change of owner may have cut.
      if (ops.Fchown(fd, old.st_uid, old.st_gid) != 0) ops.Fchown(fd, static_cast<uid_t>(-1), old.st_gid);
      if (ops.Fchmod(fd, old.st_mode & 07777) != 0) {
        // Never widen who may read the file: write it where it lies instead.
        Discard();
        return OpenInPlace(path, error);
      }
    }
    return TRUE;
  }
  Fill(error, CFileException::accessDenied, EEXIST, path);
  return FALSE;
}

BOOL CReplaceFile::OpenInPlace(const CString& path, CFileException* error) {
  const int fd = FileOps::Current().Open(m_targetPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    Fill(error, CFileException::ErrnoToCause(errno), errno, path);
    return FALSE;
  }
  m_fd = fd;
  return TRUE;
}

void CReplaceFile::Close() {
  if (!IsOpen()) return;
  FileOps& ops = FileOps::Current();
  int fd = m_fd;
  m_fd = -1;
  int err = 0;
  if (ops.Fsync(fd) != 0) err = errno;
  if (ops.Close(fd) != 0 && err == 0) err = errno;
  const bool inPlace = m_tempPath.empty();
  if (err == 0 && !inPlace && ops.Rename(m_tempPath.c_str(), m_targetPath.c_str()) != 0) err = errno;
  if (err != 0) {
    Discard();
    ThrowErrno(err);
  }
  if (inPlace) return;
  m_tempPath.clear();
  // Make the rename itself durable; the new file is complete whether or not this works.
  const std::string folder = m_targetPath.substr(0, m_targetPath.rfind('/') + 1);
  int dir = ops.Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dir >= 0) {
    ops.Fsync(dir);
    ops.Close(dir);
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
