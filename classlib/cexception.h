#pragma once

// The root of the class library's exceptions and the one that a failed allocation
// raises, apart from the others: CString, which exceptions.h builds on, raises
// CMemoryException too. Everything else includes exceptions.h. Defined in
// exceptions.cpp.

#include <exception>
#include <string>

#include "classlib/cobject.h"

class CString;

/// Root of the class library's exceptions. Thrown by value, caught by reference.
class CException : public CObject, public std::exception {
 public:
  /// Puts the exception's own description into msg; false when it has none.
  virtual bool GetErrorMessage(CString& msg) const = 0;
  /// The description as UTF-8, or an empty text.
  const char* what() const noexcept override;

 protected:
  mutable std::string m_what;
};

/// Storage could not be allocated.
class CMemoryException : public CException {
 public:
  bool GetErrorMessage(CString& msg) const override;
};
