#pragma once

// The part of reading a request file that both platforms share, once each side has
// opened the file its own way (request_file_posix.cpp, request_file_win32.cpp).

#include <string>

#include "classlib/cmemfile.h"
#include "classlib/file_system.h"

/// "<name> is larger than 16 MiB, the most a request file may hold".
std::string TooLargeRequestReason(const std::string& name);

/// "<name> is a device, not a request file": a terminal, a serial line, a disk, or on
/// Windows anything that is neither a disk file nor a pipe.
std::string DeviceRequestReason(const std::string& name);

/// "<name> is a terminal, not a request file": standard input left at the keyboard.
std::string TerminalRequestReason(const std::string& name);

/// Reads the open file in to its end into file, through the file seam. The count of
/// bytes read is what ends the read at kMaxRequestBytes, since a size seen before may
/// change and endless inputs have none. A read failing with endOfInput (the end of a
/// pipe on Windows; 0 where there is no such error) ends it as the end of the file
/// does. Gives false with reason naming the file otherwise.
bool ReadOpenRequestFile(FileHandle in, const std::string& name, int endOfInput, CMemFile& file, std::string& reason);
