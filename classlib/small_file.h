#pragma once

// One bounded read of a small file through the file seam, for the settings and
// inputs a program reads whole (the request key setting, the reader's requests).

#include <cstdint>
#include <string>

#include "classlib/cmemfile.h"
#include "classlib/file_system.h"

/// What a small file may be.
enum class SmallFileKind {
  regularFile,     // only a regular file; the open never waits on a FIFO or a device
  fileOrPipe,      // a regular file or a pipe; a named pipe waits at most kPipeWriterWaitMs for its writer
  anyButTerminal,  // a handle the caller was given (standard input): anything but a terminal or a folder
};

/// How long a named pipe read as a small file waits for its writer's first bytes: a
/// FIFO that nobody writes is refused then (cannotOpen), not waited on for ever.
inline constexpr std::uint32_t kPipeWriterWaitMs = 5000;

/// How a small file's read ended.
struct SmallFileOutcome {
  enum What {
    whole,        // every byte is in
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
  What what = whole;
  int error = 0;
};

/// Reads the file at path whole into bytes, through FileSystem::Current(): its kind
/// asked first (PathKind), opened for reading with others allowed to read, its kind
/// asked again once open (Kind), a regular file's size checked against limit, then
/// read to its end. The count of bytes read ends the read at the first byte past
/// limit, since a size seen before may change and pipes have none; a pipe whose
/// writer has gone (file_error::kEndOfPipe) ends as the end of a file does. Where
/// only a regular file will do, a file whose kind cannot be asked is refused;
/// otherwise it is read under the count. Gives true with outcome read, else false
/// with the outcome.
bool ReadSmallFile(const std::u16string& path, std::uint64_t limit, SmallFileKind kind, CMemFile& bytes,
                   SmallFileOutcome& outcome);

/// The same from its kind check on, for a file that is open already (which it leaves open).
bool ReadOpenSmallFile(FileHandle file, std::uint64_t limit, SmallFileKind kind, CMemFile& bytes,
                       SmallFileOutcome& outcome);
