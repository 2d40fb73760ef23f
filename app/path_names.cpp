#include "app/path_names.h"

CString GetFileNamePart(const CString& path, char16_t separator) {
  const int i = path.ReverseFind(separator);
  const int n = path.GetLength() - i - 1;
  return path.Right(n);
}

BOOL SplitPathName(const CString& path, CString& folder, CString& fileName, char16_t separator) {
  fileName = GetFileNamePart(path, separator);
  const int d = path.GetLength() - fileName.GetLength();
  if (d <= 0) return FALSE;
  folder = path.Left(d);
  return TRUE;
}
