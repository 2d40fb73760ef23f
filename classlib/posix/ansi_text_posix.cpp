// The ANSI code page on systems without one (Linux): Windows code page 1252 through
// iconv.
#include <bit>
#include <cerrno>

#include "classlib/ansi_text.h"
#include "classlib/exceptions.h"
#include "classlib/posix/iconv_descriptor_posix.h"
#include "classlib/types.h"

// The five bytes that code page 1252 leaves undefined become the control characters
// of the same value, as the Windows conversion gives them.
std::u16string WidenAnsiText(std::string_view bytes) {
  std::u16string out;
  if (bytes.empty()) return out;
  const IconvDescriptor cd("UTF-16LE", "CP1252");
  // Every byte of this page is one character of one unit: iconv writes straight into
  // the result, which is never longer than the input.
  WithMemoryException([&] { out.resize(bytes.size()); });
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* outPtr = reinterpret_cast<char*>(out.data());
  size_t outLeft = out.size() * 2;
  while (inLeft > 0) {
    if (iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) break;
    if (errno != EILSEQ && errno != EINVAL) break;
    outPtr[0] = *in;
    outPtr[1] = 0;
    outPtr += 2;
    outLeft -= 2;
    ++in;
    --inLeft;
  }
  out.resize(out.size() - outLeft / 2);
  if constexpr (std::endian::native != std::endian::little) {
    for (char16_t& unit : out) unit = static_cast<char16_t>((unit >> 8) | (unit << 8));
  }
  return out;
}
