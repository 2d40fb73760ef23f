#pragma once

// One bounded read of a small file through the file seam, for the settings and
// inputs a program reads whole (the request key setting, the reader's requests).

#include <cstdint>
#include <string>

#include "classlib/cmemfile.h"
#include "classlib/file_system.h"
#include "classlib/result.h"

/// What a small file may be.
enum class SmallFileKind {
  regularFile,     // only a regular file; the open never waits on a FIFO or a device
  fileOrPipe,      // a regular file or a pipe; a named pipe waits at most kPipeWriterWaitMs for its writer
  anyButTerminal,  // a handle the caller was given (standard input): anything but a terminal or a folder
};

/// How long a named pipe read as a small file waits for its writer's first bytes: a
/// FIFO that nobody writes is refused then (cannotOpen), not waited on for ever.
inline constexpr std::uint32_t kPipeWriterWaitMs = 5000;

/// Why a small file's read gave no bytes.
struct SmallFileError {
  enum What {
    missing,      // the path names nothing (error: the system's number)
    folder,       // a folder
    notRegular,   // regularFile: anything else (a FIFO, a device, a terminal)
    device,       // fileOrPipe: a device or terminal, or anything that is neither file nor pipe
    terminal,     // anyButTerminal: a terminal or console
    tooLarge,     // more than the limit, by its size or by the bytes read
    cannotOpen,   // the open failed (error)
    cannotAsk,    // regularFile: its kind could not be asked (error)
    cannotRead,   // a read failed (error)
    outOfMemory,  // the bytes do not fit in memory
  };
  What what = missing;
  /// The system's error number where the outcome names one, else 0.
  int error = 0;
};

/// A small file's read: done with every byte in the caller's memory file, or the failure.
using SmallFileRead = Result<void, SmallFileError>;

/// Reads the file at path whole into bytes, through FileSystem::Current(): its kind
/// asked first (PathKind), opened for reading with others allowed to read, its kind
/// asked again once open (Kind), a regular file's size checked against limit, then
/// read to its end. The count of bytes read ends the read at the first byte past
/// limit, since a size seen before may change and pipes have none; a pipe whose
/// writer has gone (file_error::kEndOfPipe) ends as the end of a file does. Where
/// only a regular file will do, a file whose kind cannot be asked is refused;
/// otherwise it is read under the count. The bytes go into the caller's bytes (a
/// memory file of the class library, which a result cannot carry).
SmallFileRead ReadSmallFile(const std::u16string& path, std::uint64_t limit, SmallFileKind kind, CMemFile& bytes);

/// The same from its kind check on, for a file that is open already (which it leaves open).
SmallFileRead ReadOpenSmallFile(FileHandle file, std::uint64_t limit, SmallFileKind kind, CMemFile& bytes);
