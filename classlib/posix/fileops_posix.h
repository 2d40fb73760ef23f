#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

/// The system calls through which every file is reached: CFile and CReplaceFile, the
/// request key setting and the reader's request files. Tests install their own to
/// make any single call fail; the default passes straight to POSIX.
struct FileOps {
  virtual ~FileOps() = default;
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual ssize_t Write(int fd, const void* data, size_t size);
  virtual ssize_t Read(int fd, void* data, size_t size);
  virtual off_t Seek(int fd, off_t offset, int whence);
  virtual int Fsync(int fd);
  virtual int Close(int fd);
  virtual int Unlink(const char* path);
  virtual int Fstat(int fd, struct stat* st);
  virtual int Stat(const char* path, struct stat* st);
  virtual int Lstat(const char* path, struct stat* st);
  virtual int Access(const char* path, int mode);
  virtual int Fchmod(int fd, mode_t mode);
  virtual int Fchown(int fd, uid_t owner, gid_t group);
  // Extended attributes (the access ACL is system.posix_acl_access), as Linux's
  // listxattr(2) and getxattr(2) take them: a path's follow its links. Defined by
  // the Linux side and the page's (none: ENOTSUP).
  virtual ssize_t Listxattr(const char* path, char* list, size_t size);
  virtual ssize_t Flistxattr(int fd, char* list, size_t size);
  virtual ssize_t Getxattr(const char* path, const char* name, void* value, size_t size);
  virtual ssize_t Fgetxattr(int fd, const char* name, void* value, size_t size);
  virtual int Fsetxattr(int fd, const char* name, const void* value, size_t size, int flags);
  virtual int Fremovexattr(int fd, const char* name);
  // Calls relative to an open folder (AT_FDCWD for the working one), as openat(2),
  // readlinkat(2), linkat(2), renameat(2) and unlinkat(2) take them; the replacing
  // write reaches its target's folder through these, one step at a time.
  virtual int Openat(int dirfd, const char* name, int flags, mode_t mode);
  virtual ssize_t Readlinkat(int dirfd, const char* name, char* buffer, size_t size);
  virtual int Linkat(int fromDir, const char* from, int toDir, const char* to, int flags);
  virtual int Renameat(int fromDir, const char* from, int toDir, const char* to);
  virtual int Unlinkat(int dirfd, const char* name, int flags);
  virtual int Ftruncate(int fd, off_t length);
  /// The inode flags of an open file that a write must know (kInodeImmutable,
  /// kInodeAppendOnly: chattr +i and +a); -1 with errno where the file system keeps
  /// none. Defined by the Linux side (FS_IOC_GETFLAGS) and the page's (none).
  virtual int GetInodeFlags(int fd, unsigned& flags);
  static constexpr unsigned kInodeImmutable = 1;
  static constexpr unsigned kInodeAppendOnly = 2;
  /// Whether the open folder fd lies on procfs, whose links (/proc/PID/root,
  /// /proc/PID/cwd, /proc/self/fd/N) the kernel follows to what they stand for, in
  /// that process's view, not by their text. -1 with errno when it cannot be told.
  /// Defined by the Linux side (fstatfs) and the page's (never).
  virtual int IsProcFs(int fd, bool& proc);
  /// The names in the open folder fd (without "." and ".."); fd stays open.
  virtual int FolderNames(int fd, std::vector<std::string>& names);

  /// The operations in force.
  static FileOps& Current();
  /// Installs ops (null restores the default) and gives the previous ones.
  static FileOps* Install(FileOps* ops);
};
