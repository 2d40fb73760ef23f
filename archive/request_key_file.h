#pragma once

// The part of reading the request key setting's file that both platforms share, once
// each side has opened the file and checked its kind its own way
// (request_key_file_posix.cpp, request_key_file_win32.cpp).

#include <string>
#include <vector>

#include "classlib/file_system.h"
#include "classlib/types.h"

/// Reads at most kRequestKeyFileLimit bytes of the open file through the file seam
/// and parses them. Throws CRequestKeyException naming the setting name when the read
/// fails, the file holds more than the limit (also when it grew since it was
/// checked) or the text is not a key.
std::vector<BYTE> ReadOpenRequestKeyFile(FileHandle file, const std::string& name);
