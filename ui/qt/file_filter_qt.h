#pragma once

#include "classlib/cstring.h"
#include "ui/file_filter.h"

/// The filter in the form Qt's file dialog reads, "description (patterns)", with the
/// patterns separated by blanks and "*.*", which means every file, written "*".
CString QtNameFilter(const FileFilter& filter);

/// The folder a file dialog starts in on this system: a path that begins with a drive
/// letter ("C:\", "D:\data") names nothing here and becomes home; any other path,
/// the empty one included, stays as it is.
CString LocalInitialFolder(const CString& folder, const CString& home);
