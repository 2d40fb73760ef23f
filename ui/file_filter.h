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

/// The filter in the form Qt's file dialog reads, "description (patterns)", with the
/// patterns separated by blanks and "*.*", which means every file, written "*".
CString QtNameFilter(const FileFilter& filter);

/// The folder a file dialog starts in on this system: a path that begins with a drive
/// letter ("C:\", "D:\data") names nothing here and becomes home; any other path,
/// the empty one included, stays as it is.
CString LocalInitialFolder(const CString& folder, const CString& home);
