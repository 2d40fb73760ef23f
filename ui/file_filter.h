#pragma once

#include <vector>

#include "classlib/cstring.h"

/// One entry of a file dialog's filter list: the text shown and its patterns,
/// separated by ';' as in "*.txt;*.log".
struct FileFilter {
  CString description;
  CString patterns;
};

/// The pairs of a filter list whose entries are separated by separator: description,
/// patterns, description, patterns... An empty description ends the list; a
/// description without patterns is dropped.
std::vector<FileFilter> ParseFileFilter(const CString& list, char16_t separator);
