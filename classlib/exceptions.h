#pragma once

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "classlib/cexception.h"
#include "classlib/cobject.h"
#include "classlib/cstring.h"

/// An argument or index outside its allowed range.
class CInvalidArgException : public CException {
 public:
  bool GetErrorMessage(CString& msg) const override;
};

/// A text conversion the system does not provide (its conversion module is not
/// installed). The text names the code page.
class CConversionException : public CException {
 public:
  explicit CConversionException(std::string codePage) : m_codePage(std::move(codePage)) {}
  /// "The conversion from code page <name> is not available."
  bool GetErrorMessage(CString& msg) const override;
  const std::string& CodePage() const { return m_codePage; }

 private:
  std::string m_codePage;
};

/// A failure of an archive: a direction mismatch, the end of data, or a bad length.
class CArchiveException : public CException {
 public:
  enum Cause {
    none = 0,
    genericException = 1,
    readOnly = 2,
    endOfFile = 3,
    writeOnly = 4,
    badIndex = 5,
    badClass = 6,
    badSchema = 7,
  };
  CArchiveException(int cause, CString fileName) : m_cause(cause), m_strFileName(std::move(fileName)) {}

  bool GetErrorMessage(CString& msg) const override;
  /// The text of a cause, with "%1" replaced by name, or by "an unnamed file" when name is empty.
  static CString CauseMessage(int cause, const CString& name);

  int m_cause;
  CString m_strFileName;
};

/// A failure of a disk file, with the file's full path.
class CFileException : public CException {
 public:
  enum Cause {
    none = 0,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile,
  };
  CFileException(int cause = none, int osError = 0, CString fileName = {})
      : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName)) {}

  bool GetErrorMessage(CString& msg) const override;
  /// The cause an errno value maps to (POSIX builds).
  static int ErrnoToCause(int err);
  static CString CauseMessage(int cause, const CString& name);

  int m_cause;
  int m_lOsError;
  CString m_strFileName;
};

/// Runs f, turning the standard library's allocation failures into CMemoryException.
template <typename F>
decltype(auto) WithMemoryException(F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    throw CMemoryException();
  } catch (const std::length_error&) {
    throw CMemoryException();
  }
}
