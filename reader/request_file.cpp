/*
 * Reads a named request file or standard input whole into a memory file, capped at
 * kMaxRequestBytes. Each failed read becomes one message naming the file as RequestName gives it.
 */
#include "reader/request_file.h"

#include "classlib/file_name.h"
#include "classlib/file_system.h"
#include "classlib/small_file.h"

std::string RequestName(const std::string& path) { return path == "-" ? "standard input" : path; }

std::string TooLargeRequestReason(const std::string& name) {
  // The cap in whole MiB: 16 * 1024 * 1024 / (1024 * 1024) gives "16".
  return name + " is larger than " + std::to_string(kMaxRequestBytes / (1024 * 1024)) +
         " MiB, the most a request file may hold";
}

RequestResult ReadRequestFile(const std::string& path, CMemFile& file) {
  const std::string name = RequestName(path);
  // Standard input is whatever the caller connected, except a terminal, which would
  // be read until someone types the end; it is not ours to close.
  const bool standardInput = path == "-";
  // Only standard input asks for a handle here, since ReadSmallFile opens a named file itself.
  const FileHandle in = standardInput ? StandardInputFile() : kNoFile;
  if (standardInput && in == kNoFile) return Fail(RequestError{name + " cannot be opened: there is none"});
  const SmallFileRead read =
      standardInput ? ReadOpenSmallFile(in, kMaxRequestBytes, SmallFileKind::anyButTerminal, file)
                    : ReadSmallFile(DecodeFileName(path).str(), kMaxRequestBytes, SmallFileKind::fileOrPipe, file);
  // On success every byte is in file and no reason is built.
  if (read) return {};
  const SmallFileError& outcome = read.error();
  std::string reason;
  // Every outcome by name: a new one must be given its words here.
  switch (outcome.what) {
    case SmallFileError::folder: reason = name + " is a folder, not a request file"; break;
    case SmallFileError::terminal: reason = name + " is a terminal, not a request file"; break;
    case SmallFileError::tooLarge: reason = TooLargeRequestReason(name); break;
    // A missing file and one that cannot be opened share one wording, with the system's error text
    // appended.
    case SmallFileError::missing:
    case SmallFileError::cannotOpen: reason = name + " cannot be opened: " + FileErrorText(outcome.error); break;
    case SmallFileError::cannotAsk:
    case SmallFileError::cannotRead: reason = name + " cannot be read: " + FileErrorText(outcome.error); break;
    case SmallFileError::outOfMemory: reason = name + " cannot be read: it is too large to hold in memory"; break;
    // Anything that is not a regular file is reported as a device.
    case SmallFileError::notRegular:
    case SmallFileError::device: reason = name + " is a device, not a request file"; break;
  }
  return Fail(RequestError{std::move(reason)});
}
