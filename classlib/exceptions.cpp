#include "classlib/exceptions.h"

#include <cerrno>

namespace {
CString Substitute(const char16_t* text, const CString& name) {
  CString out;
  const CString shown = name.IsEmpty() ? CString(u"an unnamed file") : name;
  for (const char16_t* p = text; *p; ++p) {
    if (p[0] == u'%' && p[1] == u'1') {
      out += shown;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}
}  // namespace

const char* CException::what() const noexcept {
  try {
    CString msg;
    m_what = GetErrorMessage(msg) ? msg.ToUtf8() : std::string();
  } catch (...) {
    m_what.clear();
  }
  return m_what.c_str();
}

bool CMemoryException::GetErrorMessage(CString& msg) const {
  msg = u"Out of memory.";
  return true;
}

bool CConversionException::GetErrorMessage(CString& msg) const {
  msg = CString::FromUtf8("The conversion from code page " + m_codePage + " is not available.");
  return true;
}

bool CInvalidArgException::GetErrorMessage(CString& msg) const {
  msg = u"Encountered an improper argument.";
  return true;
}

CString CArchiveException::CauseMessage(int cause, const CString& name) {
  switch (cause) {
    case readOnly: return Substitute(u"An attempt was made to write to the reading %1.", name);
    case endOfFile: return Substitute(u"An attempt was made to access %1 past its end.", name);
    case writeOnly: return Substitute(u"An attempt was made to read from the writing %1.", name);
    case badIndex: return Substitute(u"%1 has a bad format.", name);
    case badClass: return Substitute(u"%1 contained an unexpected object.", name);
    case badSchema: return Substitute(u"%1 contains an incorrect schema.", name);
    case none: return Substitute(u"No error occurred while accessing %1.", name);
    default: return Substitute(u"An unknown error occurred while accessing %1.", name);
  }
}

bool CArchiveException::GetErrorMessage(CString& msg) const {
  msg = CauseMessage(m_cause, m_strFileName);
  return true;
}

CString CFileException::CauseMessage(int cause, const CString& name) {
  switch (cause) {
    case none: return Substitute(u"No error occurred while accessing %1.", name);
    case fileNotFound: return Substitute(u"%1 was not found.", name);
    case badPath: return Substitute(u"%1 contains an invalid path.", name);
    case tooManyOpenFiles: return Substitute(u"%1 could not be opened because there are too many open files.", name);
    case accessDenied: return Substitute(u"Access to %1 was denied.", name);
    case invalidFile: return Substitute(u"An invalid file handle was associated with %1.", name);
    case removeCurrentDir: return Substitute(u"%1 could not be removed because it is the current directory.", name);
    case directoryFull: return Substitute(u"%1 could not be created because the directory is full.", name);
    case badSeek: return Substitute(u"Seek failed on %1.", name);
    case hardIO: return Substitute(u"A hardware I/O error was reported while accessing %1.", name);
    case sharingViolation: return Substitute(u"A sharing violation occurred while accessing %1.", name);
    case lockViolation: return Substitute(u"A locking violation occurred while accessing %1.", name);
    case diskFull: return Substitute(u"Disk full while accessing %1.", name);
    case endOfFile: return Substitute(u"An attempt was made to access %1 past its end.", name);
    default: return Substitute(u"An unknown error occurred while accessing %1.", name);
  }
}

bool CFileException::GetErrorMessage(CString& msg) const {
  msg = CauseMessage(m_cause, m_strFileName);
  return true;
}
