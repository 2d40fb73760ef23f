// Linux: the replacing write of the file seam (FileSystem::CreateTemporary and
// Commit). What only Linux offers lives here: the path walked through O_PATH handles,
// procfs links followed by the kernel, an unnamed O_TMPFILE file linked in through
// /proc/self/fd, and the old file's mode, owner, ACL and other extended attributes
// carried over; writing in place where a new file could not match the old one, and
// the folder fsync.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "classlib/exceptions.h"
#include "classlib/file_system.h"
#include "classlib/posix/file_system_posix.h"
#include "classlib/posix/fileops_posix.h"

using namespace posix_files;

namespace {

// Longest chain of symbolic links followed, as the system itself allows.
constexpr int kMaxLinks = 40;

// Closes a descriptor through the seam when it goes.
class Descriptor {
 public:
  explicit Descriptor(FileOps&, int fd = -1) : m_fd(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Reset(); }
  int get() const { return m_fd; }
  // Closed directly: these are the steps to a file and the checks on it, never a
  // file written, so their closes are no part of the write's calls.
  void Reset(int fd = -1) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
  }
  int Release() { return std::exchange(m_fd, -1); }

 private:
  int m_fd;
};

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool SharedSticky(const struct stat& folder) { return (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH); }

// Where a full path leads for a write: its last folder, open, and the name in it.
// The path is walked one part at a time from the root, each folder opened relative to
// the one before with O_NOFOLLOW, so that no folder link is followed unchecked.
struct Walked {
  explicit Walked(FileOps& ops) : folder(ops) {}
  Descriptor folder;        // O_PATH handle of the target's folder
  std::string folderPath;   // its path as walked, ending in '/'
  std::string name;         // the target's name in it
  bool exists = false;
  struct stat st {};        // the target's lstat, when it exists
  // The name is a procfs link, st the file it stands for: only an open that follows
  // the link reaches that file, and only where it lies.
  bool throughProcLink = false;
};

// Whether a link whose lstat is link, in the folder whose stat is folder, may be
// followed: in a sticky folder that anyone may write (such as /tmp), only a link of
// this user's own or of the folder's owner (fs.protected_symlinks, whatever the
// system's setting is), so that a link planted there by someone else cannot steer the
// write to a file of ours. The rule holds for every part of the path, the last one
// and each folder on the way.
bool MayFollow(const struct stat& link, const struct stat& folder) {
  return !SharedSticky(folder) || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// Walks path: absolute, or relative where FullFilePath could not put the working
// folder in front, then from the working folder as the system's own open would. False
// with errno set: ENOENT for a missing folder, EACCES for a link that may not be
// followed, ELOOP for too many links, kChangedMeanwhile when a part changed between
// its check and its open; for a relative path kNoWorkingFolder when the working folder
// was removed, ENAMETOOLONG when its own path is longer than the system gives.
bool WalkPath(FileOps& ops, const std::string& path, Walked& out) {
  std::deque<std::string> parts;
  const auto push = [&parts](const std::string& text) {
    std::vector<std::string> found;
    for (size_t at = 0; at <= text.size();) {
      const size_t end = std::min(text.find('/', at), text.size());
      found.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    parts.insert(parts.begin(), found.begin(), found.end());
  };
  const auto restart = [&]() {
    out.folder.Reset(ops.Openat(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
    out.folderPath = "/";
    return out.folder.get() >= 0;
  };
  if (path.empty()) return errno = ENOENT, false;
  if (path[0] == '/') {
    if (!restart()) return false;
    push(path.substr(1));
  } else {
    out.folder.Reset(ops.Openat(AT_FDCWD, ".", O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
    out.folderPath = "./";
    struct stat working {};
    if (out.folder.get() < 0 || ops.Fstat(out.folder.get(), &working) != 0) return false;
    if (working.st_nlink == 0) return errno = kNoWorkingFolder, false;
    // A working folder whose own path is too long for getcwd (ERANGE from glibc):
    // the full path is longer still, and one of MAX_PATH or more is refused.
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd) && (errno == ERANGE || errno == ENAMETOOLONG)) {
      return errno = ENAMETOOLONG, false;
    }
    push(path);
  }
  int hops = 0;
  while (!parts.empty()) {
    const std::string part = parts.front();
    parts.pop_front();
    const bool last = parts.empty();
    if (part.empty() || part == ".") {
      if (last) return errno = EISDIR, false;  // the path ends at a folder
      continue;
    }
    const std::string here = out.folderPath + part;
    struct stat st {};
    if (ops.Lstat(here.c_str(), &st) != 0) {
      if (errno == ENOENT && last) {
        out.name = part;
        out.exists = false;
        return true;
      }
      return false;
    }
    if (S_ISLNK(st.st_mode)) {
      // The mode and owner of the folder that holds the link decide, as the folder
      // held open is that one.
      struct stat folder {};
      struct stat held {};
      if (ops.Stat(out.folderPath.c_str(), &folder) != 0 || ops.Fstat(out.folder.get(), &held) != 0) return false;
      if (!SameFile(folder, held)) return errno = kChangedMeanwhile, false;
      if (!MayFollow(st, folder)) return errno = EACCES, false;
      if (++hops > kMaxLinks) return errno = ELOOP, false;
      bool proc = false;
      if (ops.IsProcFs(out.folder.get(), proc) != 0) return false;
      if (proc) {
        // A procfs link (/proc/PID/root, /proc/PID/cwd, /proc/self/fd/N) stands for a
        // file the kernel holds, seen as that process sees it; its text may name
        // another file here, or none. So the kernel follows it, from the folder held.
        const int kind = last ? 0 : O_DIRECTORY;
        Descriptor next(ops, ops.Openat(out.folder.get(), part.c_str(), O_PATH | kind | O_CLOEXEC, 0));
        struct stat opened {};
        if (next.get() < 0 || ops.Fstat(next.get(), &opened) != 0) return false;
        if (last) {
          out.name = part;
          out.exists = true;
          out.st = opened;
          out.throughProcLink = true;
          return true;
        }
        out.folder.Reset(next.Release());
        out.folderPath = here + "/";
        continue;
      }
      // The link read is the very one checked.
      Descriptor link(ops, ops.Openat(out.folder.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC, 0));
      struct stat opened {};
      if (link.get() < 0) return false;
      if (ops.Fstat(link.get(), &opened) != 0) return false;
      if (!SameFile(opened, st) || !S_ISLNK(opened.st_mode)) return errno = kChangedMeanwhile, false;
      std::string text(PATH_MAX, '\0');
      const ssize_t n = ops.Readlinkat(link.get(), "", text.data(), text.size());
      if (n < 0) return false;
      if (static_cast<size_t>(n) >= text.size()) return errno = ENAMETOOLONG, false;
      text.resize(static_cast<size_t>(n));
      if (text.empty()) return errno = ENOENT, false;
      if (text[0] == '/') {
        if (!restart()) return false;
        text.erase(0, 1);
      }
      push(text);
      continue;
    }
    if (last) {
      out.name = part;
      out.exists = true;
      out.st = st;
      return true;
    }
    if (!S_ISDIR(st.st_mode)) return errno = ENOTDIR, false;
    Descriptor next(ops, ops.Openat(out.folder.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
    struct stat opened {};
    if (next.get() < 0) return errno == ELOOP ? (errno = kChangedMeanwhile, false) : false;
    if (ops.Fstat(next.get(), &opened) != 0) return false;
    if (!SameFile(opened, st)) return errno = kChangedMeanwhile, false;
    out.folder.Reset(next.Release());
    out.folderPath = here + "/";
  }
  return errno = EISDIR, false;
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

// O_NOFOLLOW, but for the procfs link that the walk let the kernel follow.
int NoFollow(const Walked& walked) { return walked.throughProcLink ? 0 : O_NOFOLLOW; }

// Opens the checked target where it lies: O_NOFOLLOW, and only the very file that was
// checked (device and inode), emptied only once that is known.
Result<FileReplacement> OpenInPlace(FileOps& ops, const Walked& walked, FileReplacement replacement) {
  Descriptor fd(ops, ops.Openat(walked.folder.get(), walked.name.c_str(),
                                O_WRONLY | NoFollow(walked) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
  if (fd.get() < 0) return Errno();
  struct stat opened {};
  if (ops.Fstat(fd.get(), &opened) != 0) return Errno();
  if (!S_ISREG(opened.st_mode) || !SameFile(opened, walked.st)) return Error(kChangedMeanwhile);
  if (ops.Ftruncate(fd.get(), 0) != 0) return Errno();
  replacement.file = fd.Release();
  return replacement;
}

// Why an existing target may not be written, where the system's error number alone
// would say only "Permission denied": a FIFO, a device, an immutable or append-only
// file. 0 when nothing more is known.
int WhyNotWritable(FileOps& ops, const Walked& walked) {
  if (S_ISFIFO(walked.st.st_mode)) return kFifoTarget;
  if (S_ISCHR(walked.st.st_mode) || S_ISBLK(walked.st.st_mode) || S_ISSOCK(walked.st.st_mode)) return kDeviceTarget;
  Descriptor fd(ops, ops.Openat(walked.folder.get(), walked.name.c_str(),
                                O_RDONLY | NoFollow(walked) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
  unsigned flags = 0;
  if (fd.get() < 0 || ops.GetInodeFlags(fd.get(), flags) != 0) return 0;
  if (flags & FileOps::kInodeImmutable) return kImmutableTarget;
  if (flags & FileOps::kInodeAppendOnly) return kAppendOnlyTarget;
  return 0;
}

// Whether the folder takes new names but never lets one go (chattr +a) or takes
// none (chattr +i): a temporary name made there could never be removed.
bool FolderKeepsNames(FileOps& ops, int folder) {
  Descriptor fd(ops, ops.Openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  unsigned flags = 0;
  return fd.get() >= 0 && ops.GetInodeFlags(fd.get(), flags) == 0 && (flags & (FileOps::kInodeAppendOnly | FileOps::kInodeImmutable));
}

constexpr char kTemporaryPrefix[] = ".tlv";
constexpr char kTemporarySuffix[] = ".tmp";

// Our own temporary names: ".tlv" + 8 lower-case hexadecimal digits + ".tmp".
bool IsTemporaryName(const std::string& name) {
  if (name.size() != 16 || name.compare(0, 4, kTemporaryPrefix) != 0 || name.compare(12, 4, kTemporarySuffix) != 0) {
    return false;
  }
  return std::all_of(name.begin() + 4, name.begin() + 12,
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes temporaries of ours that a killed run left in the folder: our name pattern,
// a regular file of this user's, untouched for more than a minute.
void RemoveStaleTemporaries(FileOps& ops, int folder, const std::string& folderPath) {
  std::vector<std::string> names;
  if (ops.FolderNames(folder, names) != 0) return;
  const time_t now = ::time(nullptr);
  for (const std::string& name : names) {
    if (!IsTemporaryName(name)) continue;
    struct stat st {};
    if (ops.Lstat((folderPath + name).c_str(), &st) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_mtime > now - 60) continue;
    ops.Unlinkat(folder, name.c_str(), 0);
  }
}

// Makes a new name in folder durable; the file is complete whether or not this works.
Result<void> Synced(FileOps& ops, int folder) {
  const int dir = ops.Openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dir >= 0) {
    ops.Fsync(dir);
    ops.Close(dir);
  }
  return {};
}

std::string TemporaryName(std::random_device& random) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%08x%s", kTemporaryPrefix, static_cast<unsigned>(random()), kTemporarySuffix);
  return name;
}

}  // namespace

Result<FileReplacement> FileSystem::CreateTemporary(const std::u16string& target) {
  FileOps& ops = FileOps::Current();
  // A link stays a link: the file replaced is the one it leads to, in that file's folder.
  Walked walked(ops);
  if (!WalkPath(ops, Native(target), walked)) {
    const int error = errno;
    const int cause = error == EISDIR             ? CFileException::badPath
                      : error == kNoWorkingFolder ? CFileException::fileNotFound
                                                  : 0;
    return Error(error, cause);
  }
  const std::string real = walked.folderPath + walked.name;
  FileReplacement replacement;
  replacement.target = real;
  // An existing target must be a file that this user may write: the rename would
  // otherwise replace a file that a plain open would have refused.
  const bool exists = walked.exists;
  const struct stat& old = walked.st;
  bool inPlace = false;
  if (exists) {
    if (S_ISDIR(old.st_mode)) return Error(EISDIR);
    if (!S_ISREG(old.st_mode)) return Error(WhyNotWritable(ops, walked));
    if (ops.Access(real.c_str(), W_OK) != 0) {
      const int why = errno;
      const int more = why == EPERM || why == EACCES ? WhyNotWritable(ops, walked) : 0;
      return Error(more ? more : why);
    }
    // A new file would leave the other names of this one with the old contents, and
    // a folder that keeps every name would keep a temporary one too.
    // A file reached through a procfs link has no name here that a new one could take.
    inPlace = old.st_nlink > 1 || walked.throughProcLink || FolderKeepsNames(ops, walked.folder.get());
  }
  if (inPlace) return OpenInPlace(ops, walked, std::move(replacement));
  // Private until it has the old file's mode; a new target takes the umask.
  const mode_t mode = exists ? 0600 : 0666;
  // An unnamed file where the file system offers one: a run killed meanwhile leaves
  // nothing behind. Its second handle is the one Commit links it in through.
  Descriptor fd(ops, ops.Openat(walked.folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  Descriptor unnamed(ops);
  std::string temp;
  std::random_device random;
  if (fd.get() >= 0) {
    unnamed.Reset(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
    struct stat proc {};
    const std::string self = "/proc/self/fd/" + std::to_string(unnamed.get());
    if (unnamed.get() < 0 || ops.Stat(self.c_str(), &proc) != 0) {
      fd.Reset();
      unnamed.Reset();
    } else {
      temp = walked.folderPath + TemporaryName(random);
    }
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
    const int why = errno;
    if (exists && (why == EACCES || why == EPERM)) return OpenInPlace(ops, walked, std::move(replacement));
    return Error(why);
  }
  if (fd.get() < 0) {
    // A file system without unnamed files: a named one, after the stale ones of ours
    // are gone. A folder that keeps every name gets none.
    if (FolderKeepsNames(ops, walked.folder.get())) {
      if (exists) return OpenInPlace(ops, walked, std::move(replacement));
      return Error(EPERM);
    }
    RemoveStaleTemporaries(ops, walked.folder.get(), walked.folderPath);
    for (int attempt = 0; attempt < 100 && fd.get() < 0; ++attempt) {
      // A short name of fixed length: any name that is legal for the target leaves room.
      const std::string name = TemporaryName(random);
      fd.Reset(ops.Openat(walked.folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
      if (fd.get() >= 0) temp = walked.folderPath + name;
      if (fd.get() < 0 && errno != EEXIST) {
        // A folder that takes no new files still lets an existing writable file be
        // written where it lies.
        if (exists && (errno == EACCES || errno == EPERM)) return OpenInPlace(ops, walked, std::move(replacement));
        return Errno();
      }
    }
    if (fd.get() < 0) return Error(EEXIST);
  }
  const auto drop = [&]() {
    fd.Reset();
    if (unnamed.get() < 0) ops.Unlinkat(walked.folder.get(), temp.substr(walked.folderPath.size()).c_str(), 0);
    unnamed.Reset();
  };
  if (exists) {
    // Owner and group as the old file has them; where this process may not give them
    // (another owner, a group it is not in), the new file would change who may read
    // the request, so the old one is written where it lies instead. The same where
    // the mode or the ACL and other attributes cannot be carried over.
    struct stat made {};
    bool same = ops.Fstat(fd.get(), &made) == 0;
    if (same && (made.st_uid != old.st_uid || made.st_gid != old.st_gid)) {
      same = ops.Fchown(fd.get(), made.st_uid != old.st_uid ? old.st_uid : static_cast<uid_t>(-1),
                        made.st_gid != old.st_gid ? old.st_gid : static_cast<gid_t>(-1)) == 0;
    }
    // The mode after the owner, which a change of owner may have cut.
    if (!same || ops.Fchmod(fd.get(), old.st_mode & 07777) != 0 || !CopyAttributes(ops, real, fd.get())) {
      drop();
      return OpenInPlace(ops, walked, std::move(replacement));
    }
  }
  replacement.file = fd.Release();
  replacement.unnamed = unnamed.Release();
  replacement.temporary = std::move(temp);
  replacement.folder = walked.folder.Release();
  return replacement;
}

Result<void> FileSystem::Commit(const FileReplacement& replacement) {
  if (replacement.temporary.empty()) return {};
  FileOps& ops = FileOps::Current();
  const int folder = static_cast<int>(replacement.folder);
  const std::string name = replacement.target.substr(replacement.target.rfind('/') + 1);
  const std::string temp = replacement.temporary.substr(replacement.temporary.rfind('/') + 1);
  if (replacement.unnamed != kNoFile) {
    // Linked in only now that it is complete: straight under the target's name where
    // there is no file yet (so a folder that keeps every name, chattr +a, is left no
    // temporary one), else under a temporary name that the rename takes away.
    const std::string self = "/proc/self/fd/" + std::to_string(replacement.unnamed);
    if (ops.Linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return Synced(ops, folder);
    if (errno != EEXIST) return Errno();
    if (FolderKeepsNames(ops, folder)) return Error(EEXIST);
    if (ops.Linkat(AT_FDCWD, self.c_str(), folder, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) return Errno();
  }
  if (ops.Renameat(folder, temp.c_str(), folder, name.c_str()) != 0) {
    const int error = errno;
    ops.Unlinkat(folder, temp.c_str(), 0);
    return Error(error);
  }
  return Synced(ops, folder);
}

