#include "ui/qt/file_filter_qt.h"

CString QtNameFilter(const FileFilter& filter) {
  CString patterns;
  CString one;
  auto flush = [&] {
    if (one.IsEmpty()) return;
    if (!patterns.IsEmpty()) patterns += u' ';
    patterns += one == u"*.*" ? CString(u"*") : one;
    one.Empty();
  };
  for (char16_t c : filter.patterns.str()) {
    if (c == u';' || c == u' ') {
      flush();
    } else {
      one += c;
    }
  }
  flush();
  return filter.description + u" (" + patterns + u")";
}

CString LocalInitialFolder(const CString& folder, const CString& home) {
  const bool driveLetter = folder.GetLength() >= 2 && folder[1] == u':' &&
                           ((folder[0] >= u'A' && folder[0] <= u'Z') || (folder[0] >= u'a' && folder[0] <= u'z'));
  return driveLetter ? home : folder;
}
