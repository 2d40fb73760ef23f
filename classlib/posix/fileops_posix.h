#pragma once

#include <sys/stat.h>
#include <sys/types.h>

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
  virtual int Rename(const char* from, const char* to);
  virtual int Unlink(const char* path);
  virtual int Fstat(int fd, struct stat* st);
  virtual int Stat(const char* path, struct stat* st);
  virtual int Lstat(const char* path, struct stat* st);
  virtual ssize_t Readlink(const char* path, char* buffer, size_t size);
  virtual int Access(const char* path, int mode);
  virtual int Fchmod(int fd, mode_t mode);
  virtual int Fchown(int fd, uid_t owner, gid_t group);
  // Extended attributes (the access ACL is system.posix_acl_access), as
  // listxattr(2) and getxattr(2) take them: a path's follow its links.
  virtual ssize_t Listxattr(const char* path, char* list, size_t size);
  virtual ssize_t Flistxattr(int fd, char* list, size_t size);
  virtual ssize_t Getxattr(const char* path, const char* name, void* value, size_t size);
  virtual ssize_t Fgetxattr(int fd, const char* name, void* value, size_t size);
  virtual int Fsetxattr(int fd, const char* name, const void* value, size_t size, int flags);
  virtual int Fremovexattr(int fd, const char* name);

  /// The operations in force.
  static FileOps& Current();
  /// Installs ops (null restores the default) and gives the previous ones.
  static FileOps* Install(FileOps* ops);
};
