#pragma once

// Where a request goes: the file an output path given names, or standard output.

#include <vector>

#include "classlib/cstring.h"
#include "classlib/types.h"

/// The file a request for the output path given is written to: a file name without a
/// dot gets ".qrx" appended, as the save dialog appends it to a name typed without
/// extension. A path that ends in a folder separator stays as it is.
CString RequestOutputPath(const CString& given);

/// Writes bytes, a whole request, to standard output through the file seam, so that
/// nothing on the way changes a byte (no text mode on Windows). Raises
/// CFileException naming "standard output" when there is none (genericException),
/// when a write fails (the system's cause and error) or takes nothing (diskFull).
void WriteRequestToStandardOutput(const std::vector<BYTE>& bytes);
