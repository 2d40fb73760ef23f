#pragma once

#include <string>

#include "classlib/cobject.h"
#include "classlib/cstring.h"
#include "classlib/exceptions.h"
#include "classlib/file_system.h"

/// A disk file, reached through FileSystem. Paths are UTF-16 texts, passed to the
/// system as UTF-8 on POSIX and as they are on Windows.
class CFile : public CObject {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

  CFile() = default;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  /// Closes a file that is still open; errors are swallowed there.
  ~CFile() override;

  /// Opens path with the mode flags. Gives TRUE on success. On failure gives FALSE,
  /// raises nothing, and fills error when one is passed. A path of MAX_PATH (260)
  /// characters or more, or whose absolute form is that long, is refused.
  virtual BOOL Open(const CString& path, UINT flags, CFileException* error = nullptr);
  /// Reads up to count bytes at the position; fewer only at the end of the file.
  virtual UINT Read(void* buffer, UINT count);
  /// Writes all count bytes at the position. A failed write raises CFileException with
  /// the cause of the system error, a write that stops short raises it as diskFull.
  virtual void Write(const void* buffer, UINT count);
  /// Moves the position and gives the new one; a bad seek raises CFileException.
  virtual ULONGLONG Seek(LONGLONG offset, UINT from);
  ULONGLONG SeekToBegin() { return Seek(0, begin); }
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  virtual ULONGLONG GetLength() const;
  virtual ULONGLONG GetPosition() const;
  /// Closes the file; a failed close raises CFileException.
  virtual void Close();
  /// Closes the file if open, raising nothing.
  virtual void Abort();
  virtual CString GetFilePath() const { return m_strFileName; }
  bool IsOpen() const { return m_fd != kNoFile; }

  /// True for files whose storage an archive may address directly (memory files).
  virtual bool HasDirectBuffer() const { return false; }

  /// The absolute form of path (FullFilePath).
  static CString FullPath(const CString& path);

 protected:
  /// Raises the failure of a system call on this file.
  [[noreturn]] void Fail(int error) const;

  FileHandle m_fd = kNoFile;
  CString m_strFileName;
};

/// A disk file written as a whole new file: Open creates a temporary file beside the
/// target (on Linux unnamed where the file system allows, else a short name of fixed
/// length), Close flushes it to disk and renames it over the target. Until Close has succeeded the target is untouched; a file that is
/// abandoned or whose Close fails leaves no temporary file behind.
///
/// The new file changes nothing but the contents: it takes the old file's mode bits,
/// its access ACL and other extended attributes, its owner and its group. A target
/// that is a symbolic link is followed to the file it leads to, which is replaced in
/// its own folder; the link stays. A link, the last part of the path or a folder on
/// the way, is followed only where the kernel would follow it: in a sticky folder that
/// anyone may write, only a link of this user's own or of the folder's owner. Where a
/// new file would change more than the contents or cannot be made although the old
/// one may be written (a file with other hard links, an owner or group this process
/// may not give, a folder that takes no new files or keeps every name, a mode or an
/// extended attribute that cannot be set), the target is written in place as a plain
/// CFile would write it, and only the very file that was checked; a failure then
/// leaves it cut. On Windows a target that
/// another program has open, whatever it shares, fails at Open; from there until the
/// replace it is held open for writing (others may only read it), and a reader that
/// still has it at the replace fails Close (sharingViolation) with the old file kept.
/// A temporary name too long for MAX_PATH takes the \\?\ form, so targets of up to
/// 259 characters are written; a \\?\ path itself is taken as it is.
class CReplaceFile : public CFile {
 public:
  ~CReplaceFile() override;
  /// Opens for writing (flags must ask for modeWrite). Fails, like CFile::Open, for a
  /// missing folder, a new file in a folder that refuses it, a target that is a folder
  /// or may not be written, a chain of links that cannot or may not be followed
  /// (accessDenied), a path that names a folder by its form ("sub/", "sub\\", "C:":
  /// badPath), a target open elsewhere on Windows (sharingViolation), and a path of 260
  /// characters or more.
  BOOL Open(const CString& path, UINT flags, CFileException* error = nullptr) override;
  /// Flushes, closes and renames over the target. Any failure raises CFileException
  /// naming the target, and the temporary file is removed.
  void Close() override;
  /// Drops the temporary file; the target stays as it was.
  void Abort() override;

 private:
  void Discard();
  /// Closes the old target held open since Open, if any.
  void ReleaseTarget();
  /// Closes the handles of the target's folder and of an unnamed temporary file.
  void ReleaseHandles();
  FileReplacement m_replacement;
};
