#pragma once

#include <iconv.h>

#include <cerrno>
#include <string>

#include "classlib/exceptions.h"

/// An open iconv conversion, owned: closed when the object goes, on every path.
class IconvDescriptor {
 public:
  /// Opens the conversion from code page from to code page to. Raises
  /// CConversionException naming from when the system does not provide it, and
  /// CMemoryException when it cannot be set up for want of memory.
  IconvDescriptor(const char* to, const char* from) : m_cd(iconv_open(to, from)) {
    if (m_cd != Closed()) return;
    if (errno == ENOMEM) throw CMemoryException();
    throw CConversionException(from);
  }
  IconvDescriptor(const IconvDescriptor&) = delete;
  IconvDescriptor& operator=(const IconvDescriptor&) = delete;
  ~IconvDescriptor() { iconv_close(m_cd); }

  iconv_t get() const { return m_cd; }

 private:
  static iconv_t Closed() { return reinterpret_cast<iconv_t>(-1); }
  iconv_t m_cd;
};
