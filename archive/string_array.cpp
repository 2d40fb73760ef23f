#include "archive/string_array.h"

#include "archive/carchive.h"

void CStringArray::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD>(GetSize()));
    for (int i = 0; i < GetSize(); ++i) ar << GetAt(i);
  } else {
    const DWORD count = ar.ReadCount();
    if (static_cast<LONG>(count) < 0) throw CInvalidArgException();
    const int c = static_cast<int>(count);
    if (c < GetSize()) SetSize(c);
    for (int i = 0; i < c; ++i) {
      if (i < GetSize()) {
        ar >> ElementAt(i);
      } else {
        CString text;
        ar >> text;
        Add(std::move(text));
      }
    }
  }
}
