#include "ui/file_filter.h"

std::vector<FileFilter> ParseFileFilter(const CString& list, char16_t separator) {
  std::vector<CString> entries;
  CString current;
  for (char16_t c : list.str()) {
    if (c == separator) {
      entries.push_back(current);
      current.Empty();
    } else {
      current += c;
    }
  }
  if (!current.IsEmpty()) entries.push_back(current);

  std::vector<FileFilter> filters;
  for (size_t i = 0; i < entries.size() && !entries[i].IsEmpty(); i += 2) {
    if (i + 1 >= entries.size() || entries[i + 1].IsEmpty()) break;
    filters.push_back({entries[i], entries[i + 1]});
  }
  return filters;
}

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
