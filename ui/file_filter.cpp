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
