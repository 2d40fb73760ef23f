// POSIX side of the file seam, over FileOps. What only POSIX has lives here: the
// replacement of a symbolic link's end, the old file's mode, owner, ACL and other
// extended attributes, writing in place where a new file could not match the old
// one, and the folder fsync.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "classlib/cstring.h"
#include "classlib/exceptions.h"
#include "classlib/file_name.h"
#include "classlib/file_system.h"
#include "classlib/posix/fileops_posix.h"

namespace file_error {
const int kNameTooLong = ENAMETOOLONG;
const int kInvalidHandle = EBADF;
const int kDiskFull = ENOSPC;
const int kIo = EIO;
const int kAccessDenied = EACCES;
const int kEndOfPipe = -1;  // a POSIX read ends a pipe with 0 bytes
}  // namespace file_error

FileHandle StandardInputFile() { return STDIN_FILENO; }

bool IsMissingFileError(int error) { return error == ENOENT; }

std::u16string FileSystemPath(const std::filesystem::path& path) { return DecodeFileName(path.native()).str(); }

int FileErrorCause(int error) { return CFileException::ErrnoToCause(error); }

std::string FileErrorText(int error) { return std::strerror(error); }

std::u16string FullFilePath(const std::u16string& path) {
  if (path.empty() || path[0] == u'/') return path;
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) return path;
  std::u16string full = CString::FromUtf8(cwd).str();
  if (full.empty() || full.back() != u'/') full += u'/';
  return full + path;
}

namespace {

// A path's bytes: each byte a file name held outside UTF-8 is back where
// DecodeFileName put it aside.
std::string Native(const std::u16string& path) { return EncodeFileName(path); }
int Fd(FileHandle file) { return static_cast<int>(file); }

FileKind KindOf(const struct stat& st, int fd) {
  if (S_ISREG(st.st_mode)) return FileKind::regular;
  if (S_ISDIR(st.st_mode)) return FileKind::folder;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FileKind::pipe;
  if (S_ISCHR(st.st_mode) && fd >= 0 && ::isatty(fd)) return FileKind::terminal;
  return FileKind::device;
}

bool Failed(int& error) {
  error = errno;
  return false;
}

// Longest chain of symbolic links followed, as the system itself allows.
constexpr int kMaxLinks = 40;

// Whether the kernel would follow the link at path, whose lstat is link: in a sticky
// folder that anyone may write (such as /tmp), only a link of this user's own or of
// the folder's owner (fs.protected_symlinks, whatever the system's setting is), so that
// a link planted there by someone else cannot steer the write to a file of ours.
bool MayFollow(FileOps& ops, const std::string& path, const struct stat& link) {
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  struct stat dir {};
  if (ops.Stat(folder.empty() ? "." : folder.c_str(), &dir) != 0) return false;
  const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
  return !shared || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

// Turns path into the file that a write through it reaches: the end of its chain of
// symbolic links, each relative link taken from the folder that holds the link. A
// missing end is fine (it is where the file will be created, as a write through a
// dangling link creates it). False with errno set when the chain cannot be followed,
// or (EACCES) holds a link that the kernel would not follow.
bool FollowLinks(FileOps& ops, std::string& path) {
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat st {};
    if (ops.Lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISLNK(st.st_mode)) return true;
    if (!MayFollow(ops, path, st)) return errno = EACCES, false;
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

// Fills bytes through read, a call of the getxattr kind (asked with size 0, it gives
// the size needed). False with errno set when it fails.
bool ReadSized(const std::function<ssize_t(char*, size_t)>& read, std::string& bytes) {
  for (;;) {
    const ssize_t size = read(nullptr, 0);
    if (size < 0) return false;
    bytes.assign(static_cast<size_t>(size), '\0');
    const ssize_t n = read(bytes.data(), bytes.size());
    if (n >= 0) {
      bytes.resize(static_cast<size_t>(n));
      return true;
    }
    if (errno != ERANGE) return false;  // grew meanwhile: ask again
  }
}

// The names of the extended attributes that list gives; none where the file system
// has none.
bool AttributeNames(const std::function<ssize_t(char*, size_t)>& list, std::vector<std::string>& names) {
  std::string bytes;
  if (!ReadSized(list, bytes)) return errno == ENOTSUP;
  for (size_t at = 0; at < bytes.size();) {
    const size_t end = bytes.find('\0', at);
    names.push_back(bytes.substr(at, end - at));
    at = end == std::string::npos ? bytes.size() : end + 1;
  }
  return true;
}

// Gives the new file fd the extended attributes of the old file at path, its access
// ACL (system.posix_acl_access) among them, and takes from it those the old file has
// not (such as an ACL inherited from the folder's default ACL). The attributes are
// copied as the bytes the system stores, whatever they mean. False when one cannot
// be read or set: the new file would then differ from the old one in more than its
// contents.
bool CopyAttributes(FileOps& ops, const std::string& path, int fd) {
  std::vector<std::string> old;
  std::vector<std::string> fresh;
  if (!AttributeNames([&](char* b, size_t n) { return ops.Listxattr(path.c_str(), b, n); }, old) ||
      !AttributeNames([&](char* b, size_t n) { return ops.Flistxattr(fd, b, n); }, fresh)) {
    return false;
  }
  for (const std::string& name : fresh) {
    const bool kept = std::find(old.begin(), old.end(), name) != old.end();
    if (!kept && ops.Fremovexattr(fd, name.c_str()) != 0) return false;
  }
  for (const std::string& name : old) {
    std::string value;
    if (!ReadSized([&](char* b, size_t n) { return ops.Getxattr(path.c_str(), name.c_str(), b, n); }, value)) {
      return false;
    }
    // A value the new file has already (a security label the system gave it) needs
    // no privilege to keep.
    std::string now;
    if (ReadSized([&](char* b, size_t n) { return ops.Fgetxattr(fd, name.c_str(), b, n); }, now) && now == value) {
      continue;
    }
    if (ops.Fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}

bool OpenInPlace(FileOps& ops, FileReplacement& replacement, int& error) {
  const int fd = ops.Open(replacement.target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Failed(error);
  replacement.file = fd;
  return true;
}

}  // namespace

bool FileSystem::Open(const std::u16string& path, const FileOpenMode& mode, FileHandle& file, int& error) {
  int flags = mode.read && mode.write ? O_RDWR : mode.write ? O_WRONLY : O_RDONLY;
  if (mode.create) flags |= O_CREAT | (mode.truncate ? O_TRUNC : 0);
  if (!mode.inheritable) flags |= O_CLOEXEC;
  if (mode.noWait) flags |= O_NONBLOCK;
  if (mode.noTerminal) flags |= O_NOCTTY;
  const int fd = FileOps::Current().Open(Native(path).c_str(), flags, 0666);
  if (fd < 0) return Failed(error);
  file = fd;
  return true;
}

bool FileSystem::Read(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t& done, int& error) {
  for (;;) {
    const ssize_t n = FileOps::Current().Read(Fd(file), buffer, count);
    if (n >= 0) {
      done = static_cast<std::uint32_t>(n);
      return true;
    }
    if (errno != EINTR) return Failed(error);
  }
}

bool FileSystem::Write(FileHandle file, const void* buffer, std::uint32_t count, std::uint32_t& done, int& error) {
  const auto* in = static_cast<const char*>(buffer);
  done = 0;
  while (done < count) {
    const ssize_t n = FileOps::Current().Write(Fd(file), in + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failed(error);
    }
    if (n == 0) break;
    done += static_cast<std::uint32_t>(n);
  }
  return true;
}

bool FileSystem::Seek(FileHandle file, std::int64_t offset, FileOrigin origin, std::uint64_t& position, int& error) {
  const int whence = origin == FileOrigin::begin ? SEEK_SET : origin == FileOrigin::current ? SEEK_CUR : SEEK_END;
  const off_t pos = FileOps::Current().Seek(Fd(file), static_cast<off_t>(offset), whence);
  if (pos < 0) return Failed(error);
  position = static_cast<std::uint64_t>(pos);
  return true;
}

bool FileSystem::Length(FileHandle file, std::uint64_t& size, int& error) {
  struct stat st {};
  // Whatever fstat says, a descriptor whose size cannot be had is no usable file.
  if (FileOps::Current().Fstat(Fd(file), &st) != 0) return error = EBADF, false;
  size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool FileSystem::Kind(FileHandle file, FileKind& kind, int& error) {
  struct stat st {};
  if (FileOps::Current().Fstat(Fd(file), &st) != 0) return Failed(error);
  kind = KindOf(st, Fd(file));
  return true;
}

bool FileSystem::PathKind(const std::u16string& path, FileKind& kind, int& error) {
  struct stat st {};
  if (FileOps::Current().Stat(Native(path).c_str(), &st) != 0) return Failed(error);
  // A terminal is told from other devices only once it is open.
  kind = KindOf(st, -1);
  return true;
}

bool FileSystem::Flush(FileHandle file, int& error) { return FileOps::Current().Fsync(Fd(file)) == 0 || Failed(error); }

bool FileSystem::Close(FileHandle file, int& error) { return FileOps::Current().Close(Fd(file)) == 0 || Failed(error); }

bool FileSystem::CreateTemporary(const std::u16string& target, FileReplacement& replacement, int& error) {
  FileOps& ops = FileOps::Current();
  // A link stays a link: the file replaced is the one it leads to, in that file's folder.
  std::string real = Native(target);
  if (!FollowLinks(ops, real)) return Failed(error);
  const auto slash = real.rfind('/');
  if (slash + 1 == real.size()) {
    replacement.cause = CFileException::badPath;
    return error = EISDIR, false;
  }
  const std::string folder = real.substr(0, slash + 1);
  replacement.target = real;
  // An existing target must be a file that this user may write: the rename would
  // otherwise replace a file that a plain open would have refused.
  struct stat old {};
  const bool exists = ops.Stat(real.c_str(), &old) == 0;
  if (exists) {
    if (!S_ISREG(old.st_mode) || ops.Access(real.c_str(), W_OK) != 0) {
      return error = S_ISDIR(old.st_mode) ? EISDIR : EACCES, false;
    }
    // A new file would leave the other names of this one with the old contents.
    if (old.st_nlink > 1) return OpenInPlace(ops, replacement, error);
  }
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // A short name of fixed length: any name that is legal for the target leaves room.
    char name[32];
    std::snprintf(name, sizeof name, ".tlv%08x.tmp", static_cast<unsigned>(random()));
    std::string temp = folder + name;
    // Private until it has the old file's mode; a new target takes the umask.
    const int fd = ops.Open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      // A folder that takes no new files still lets an existing writable file be
      // written where it lies.
      if (exists && (errno == EACCES || errno == EPERM)) return OpenInPlace(ops, replacement, error);
      return Failed(error);
    }
    if (exists) {
      // Owner and group where this process may give them (group alone for a member
      // of it), then the mode, which a change of owner may have cut.
      if (ops.Fchown(fd, old.st_uid, old.st_gid) != 0) ops.Fchown(fd, static_cast<uid_t>(-1), old.st_gid);
      // Never widen who may read the file: where the mode or the ACL and other
      // attributes cannot be carried over, write it where it lies instead.
      if (ops.Fchmod(fd, old.st_mode & 07777) != 0 || !CopyAttributes(ops, real, fd)) {
        ops.Close(fd);
        ops.Unlink(temp.c_str());
        return OpenInPlace(ops, replacement, error);
      }
    }
    replacement.file = fd;
    replacement.temporary = std::move(temp);
    return true;
  }
  return error = EEXIST, false;
}

bool FileSystem::Commit(const FileReplacement& replacement, int& error) {
  if (replacement.temporary.empty()) return true;
  FileOps& ops = FileOps::Current();
  if (ops.Rename(replacement.temporary.c_str(), replacement.target.c_str()) != 0) return Failed(error);
  // Make the rename itself durable; the new file is complete whether or not this works.
  const std::string folder = replacement.target.substr(0, replacement.target.rfind('/') + 1);
  const int dir = ops.Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dir >= 0) {
    ops.Fsync(dir);
    ops.Close(dir);
  }
  return true;
}

bool FileSystem::Remove(const std::string& path, int& error) {
  return FileOps::Current().Unlink(path.c_str()) == 0 || Failed(error);
}
