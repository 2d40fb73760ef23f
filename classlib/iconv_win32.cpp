// Windows: iconv over MultiByteToWideChar for single-byte code pages (see win32/iconv.h).
#include "win32/iconv.h"

#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
const iconv_t kFailed = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
}

iconv_t iconv_open(const char* tocode, const char* fromcode) {
  const bool fromCodePage = std::strncmp(fromcode, "CP", 2) == 0 && fromcode[2] != 0;
  char* end = nullptr;
  const unsigned long page = fromCodePage ? std::strtoul(fromcode + 2, &end, 10) : 0;
  CPINFO info{};
  if (std::strcmp(tocode, "UTF-16LE") != 0 || !fromCodePage || *end != 0 || page == 0 ||
      !::GetCPInfo(static_cast<UINT>(page), &info) || info.MaxCharSize != 1) {
    errno = EINVAL;
    return kFailed;
  }
  return reinterpret_cast<iconv_t>(static_cast<std::uintptr_t>(page));
}

std::size_t iconv(iconv_t cd, char** in, std::size_t* inLeft, char** out, std::size_t* outLeft) {
  const auto page = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(cd));
  if (!in || !*in) return 0;
  while (*inLeft > 0) {
    if (*outLeft < 2) {
      errno = E2BIG;
      return static_cast<std::size_t>(-1);
    }
    wchar_t unit = 0;
    if (::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, *in, 1, &unit, 1) != 1) {
      errno = EILSEQ;
      return static_cast<std::size_t>(-1);
    }
    (*out)[0] = static_cast<char>(unit & 0xFF);
    (*out)[1] = static_cast<char>(unit >> 8);
    *out += 2;
    *outLeft -= 2;
    ++*in;
    --*inLeft;
  }
  return 0;
}

int iconv_close(iconv_t) { return 0; }
