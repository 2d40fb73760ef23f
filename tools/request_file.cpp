#include "tools/request_file.h"

#include <cstdint>

#include "classlib/exceptions.h"
#include "tools/request_reader.h"

std::string TooLargeRequestReason(const std::string& name) {
  return name + " is larger than " + std::to_string(kMaxRequestBytes / (1024 * 1024)) +
         " MiB, the most a request file may hold";
}

std::string DeviceRequestReason(const std::string& name) { return name + " is a device, not a request file"; }

std::string TerminalRequestReason(const std::string& name) { return name + " is a terminal, not a request file"; }

bool ReadOpenRequestFile(FileHandle in, const std::string& name, int endOfInput, CMemFile& file, std::string& reason) {
  ULONGLONG total = 0;
  BYTE buffer[64 * 1024];
  for (;;) {
    std::uint32_t n = 0;
    int error = 0;
    if (!FileSystem::Current().Read(in, buffer, sizeof buffer, n, error)) {
      if (endOfInput != 0 && error == endOfInput) return true;
      reason = name + " cannot be read: " + FileErrorText(error);
      return false;
    }
    if (n == 0) return true;
    total += n;
    if (total > kMaxRequestBytes) {
      reason = TooLargeRequestReason(name);
      return false;
    }
    try {
      file.Write(buffer, static_cast<UINT>(n));
    } catch (const CMemoryException&) {
      reason = name + " cannot be read: it is too large to hold in memory";
      return false;
    }
  }
}
