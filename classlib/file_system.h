#pragma once

// The one seam through which CFile and CReplaceFile reach the disk, with the same
// calls on every platform: the POSIX side (file_system_posix.cpp, over FileOps) and
// the Win32 side (file_system_win32.cpp, over file_win32.h). Standard types only, so
// that both halves of the Windows split may include it. Tests install their own to
// make any single call fail; the default passes straight to the system.
//
// Every call that can fail gives a Result (classlib/result.h): the value, or the
// SystemError with the system's error number, an errno value on POSIX, a GetLastError
// value on Windows. FileErrorCause turns that number into the CFileException cause.

#include <cstdint>
#include <filesystem>
#include <string>

#include "classlib/result.h"

/// A file as the system names it: a POSIX descriptor, or the 32-bit value of a
/// Windows handle.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

/// What others may do with a file while it is open (honoured on Windows only).
enum FileShare : std::uint32_t { kShareNone = 0, kShareRead = 1, kShareWrite = 2 };
enum class FileOrigin { begin, current, end };

/// How a file is opened.
struct FileOpenMode {
  bool read = false;
  bool write = false;
  bool create = false;    // a missing file is created
  bool truncate = false;  // with create: an existing file is emptied
  bool inheritable = true;
  std::uint32_t share = kShareNone;
  bool noWait = false;      // POSIX O_NONBLOCK: a FIFO without a writer or a device does not hold the open
  // POSIX, with noWait: a FIFO opened for reading waits at most this long for its
  // writer's first bytes (then the open fails) and is read as usual after them; 0: no wait.
  std::uint32_t pipeWaitMs = 0;
  bool noTerminal = false;  // POSIX O_NOCTTY: a terminal opened never becomes the controlling one
};

/// What an open file, or the file a path names, is.
enum class FileKind {
  unknown,   // the side cannot tell (on Windows a path that is no folder, before its open)
  regular,   // a file on a disk
  folder,
  pipe,      // a pipe or FIFO, named or not (on POSIX a socket too)
  terminal,  // a terminal or console
  device,    // any other device: a serial port, a disk, the null device, ...
};

/// A whole new file written in place of a target. The names are in the side's own
/// form and mean nothing to the caller.
struct FileReplacement {
  FileHandle file = kNoFile;
  /// Where the new contents are written meanwhile; empty when the side writes the
  /// target where it lies (then a failure leaves it cut).
  std::string temporary;
  /// The file that Commit replaces (on POSIX the end of a chain of links).
  std::string target;
  /// The old target, held open for writing (others may only read) from CreateTemporary
  /// on (Windows), after a test that nobody else has it open, so that nobody writes it
  /// before the replace; the caller closes it before Commit, which tests once more.
  /// kNoFile where nothing is held.
  FileHandle held = kNoFile;
  /// POSIX: the target's folder, held from CreateTemporary to Commit so that the new
  /// file goes into the very folder that was checked; kNoFile elsewhere.
  FileHandle folder = kNoFile;
  /// POSIX: a second handle of an unnamed temporary file (O_TMPFILE), through which
  /// Commit links it in; kNoFile where the temporary has a name from the start.
  FileHandle unnamed = kNoFile;
};

struct FileSystem {
  virtual ~FileSystem() = default;
  /// The open file.
  virtual Result<FileHandle> Open(const std::u16string& path, const FileOpenMode& mode);
  /// Reads up to count bytes; gives the count read, 0 at the end of the file.
  virtual Result<std::uint32_t> Read(FileHandle file, void* buffer, std::uint32_t count);
  /// Writes count bytes; gives the count written, short of count only when the disk took no more.
  virtual Result<std::uint32_t> Write(FileHandle file, const void* buffer, std::uint32_t count);
  /// Gives the new position.
  virtual Result<std::uint64_t> Seek(FileHandle file, std::int64_t offset, FileOrigin origin);
  virtual Result<std::uint64_t> Length(FileHandle file);
  /// Puts what was written on the disk.
  virtual Result<void> Flush(FileHandle file);
  /// The kind of an open file: fstat and isatty on POSIX; GetFileType and
  /// GetConsoleMode on Windows, where anything GetFileType calls neither a disk file
  /// nor a pipe is a device.
  virtual Result<FileKind> Kind(FileHandle file);
  /// The kind of the file path names, asked before it is opened: stat on POSIX; on
  /// Windows GetFileAttributesW, which tells a folder and nothing else (unknown).
  virtual Result<FileKind> PathKind(const std::u16string& path);
  /// The handle is gone afterwards whether or not the call succeeds.
  virtual Result<void> Close(FileHandle file);
  /// Opens a new, empty file for writing beside the full path target (or, where a new
  /// file could not match the old one, the target itself), refusing a target that is
  /// a folder or may not be written. A relative target (FullFilePath could not make
  /// the full path) is taken from the working folder. A failure's cause is set where the error number
  /// alone does not tell it (a target that names a folder by its form).
  virtual Result<FileReplacement> CreateTemporary(const std::u16string& target);
  /// Puts the closed temporary file in the target's place, durably; nothing to do for
  /// a target written in place.
  virtual Result<void> Commit(const FileReplacement& replacement);
  /// Removes a file named as FileReplacement names it.
  virtual Result<void> Remove(const std::string& path);

  /// The calls in force.
  static FileSystem& Current();
  /// Installs calls (null restores the default) and gives the previous ones.
  static FileSystem* Install(FileSystem* calls);
};

/// Owns an open file and closes it through the calls in force when it goes, whatever
/// that close gives. kNoFile owns nothing.
class OwnedFile {
 public:
  explicit OwnedFile(FileHandle file) : m_file(file) {}
  OwnedFile(const OwnedFile&) = delete;
  OwnedFile& operator=(const OwnedFile&) = delete;
  ~OwnedFile();
  FileHandle get() const { return m_file; }

 private:
  FileHandle m_file;
};

/// The process's standard input (descriptor 0, GetStdHandle), or kNoFile where it has
/// none; never to be closed by the caller.
FileHandle StandardInputFile();
/// True where a backslash separates folders (Windows), false where it is a character
/// a file name may hold (POSIX).
bool BackslashSeparatesFolders();

/// The process's standard output (descriptor 1, GetStdHandle), or kNoFile where it
/// has none; never to be closed by the caller.
FileHandle StandardOutputFile();

/// path in the seam's form: on POSIX its bytes decoded by DecodeFileName
/// (file_name.h), which the seam turns back into the same bytes; on Windows its UTF-16.
std::u16string FileSystemPath(const std::filesystem::path& path);

/// True for the system's error numbers that say a path names nothing: ENOENT;
/// ERROR_FILE_NOT_FOUND and ERROR_PATH_NOT_FOUND.
bool IsMissingFileError(int error);

/// The absolute form of path: on POSIX the working folder put in front of a relative
/// path, nothing resolved, and the path as given where the working folder has no path
/// (removed, longer than PATH_MAX, outside the root); on Windows GetFullPathNameW's
/// drive form.
std::u16string FullFilePath(const std::u16string& path);

/// The CFileException cause of a system error number (posix/errno_cause_posix.cpp on POSIX,
/// FileErrorCause of file_win32.cpp on Windows).
int FileErrorCause(int error);

/// The system's description of an error number, in UTF-8: strerror on POSIX,
/// FormatMessageW on Windows.
std::string FileErrorText(int error);

/// System error numbers the class library reports itself, and that tests inject.
namespace file_error {
extern const int kNameTooLong;    // ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE
extern const int kInvalidHandle;  // EBADF, ERROR_INVALID_HANDLE
extern const int kDiskFull;       // ENOSPC, ERROR_HANDLE_DISK_FULL
extern const int kIo;             // EIO, ERROR_IO_DEVICE
extern const int kAccessDenied;   // EACCES, ERROR_ACCESS_DENIED
extern const int kEndOfPipe;      // none on POSIX (-1), ERROR_BROKEN_PIPE: a read at a pipe whose writer has gone
}  // namespace file_error
