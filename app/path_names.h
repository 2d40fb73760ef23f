#pragma once

#include <filesystem>

#include "classlib/cstring.h"

/// The separator of this system's paths.
inline constexpr char16_t kPathSeparator = static_cast<char16_t>(std::filesystem::path::preferred_separator);

/// The part of path after its last separator: the whole path when it holds none, an
/// empty text when it ends with one.
CString GetFileNamePart(const CString& path, char16_t separator = kPathSeparator);

/// Sets fileName to GetFileNamePart of path. When that is shorter than path, sets
/// folder to the leading part up to and including the last separator and gives TRUE;
/// otherwise leaves folder as it was and gives FALSE.
BOOL SplitPathName(const CString& path, CString& folder, CString& fileName, char16_t separator = kPathSeparator);
