#include "archive/request_key_file.h"

#include <cstdint>

#include "archive/request_key.h"

std::vector<BYTE> ReadOpenRequestKeyFile(FileHandle file, const std::string& name) {
  auto fail = [&](const std::string& what) { return CRequestKeyException("request key setting " + name + " " + what); };
  // One byte beyond the bound tells a file that is too large from one that fills it
  // exactly, also when the file grows after its kind was checked.
  std::string text(kRequestKeyFileLimit + 1, '\0');
  size_t got = 0;
  while (got < text.size()) {
    std::uint32_t n = 0;
    int error = 0;
    if (!FileSystem::Current().Read(file, text.data() + got, static_cast<std::uint32_t>(text.size() - got), n, error)) {
      throw fail("cannot be read");
    }
    if (n == 0) break;
    got += n;
  }
  if (got > kRequestKeyFileLimit) {
    throw fail("is larger than " + std::to_string(kRequestKeyFileLimit) + " bytes, too large for a key setting");
  }
  text.resize(got);
  return ParseRequestKey(text, name);
}
