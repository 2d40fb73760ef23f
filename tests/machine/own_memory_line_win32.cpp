// Prints the total physical memory as this program's own GlobalMemoryStatus gives
// it, in the words of the memory line ("2.15 gigabytes Total Physical Memory"), for
// the test that talvenor-read --machine of the same width reports the same figure.
#include <algorithm>
#include <cstdio>

#include "machine/system_snapshot.h"
#include "tests/machine/memory_status_win32.h"

int main() {
  const testwin32::MemoryFigures figures = testwin32::OwnGlobalMemoryStatus();
  CString total;
  FormatByteCount(static_cast<DWORD>(std::min<std::uint64_t>(figures.totalPhys, 0xFFFFFFFFu)), total);
  std::printf("%s Total Physical Memory\n", total.ToUtf8().c_str());
  return 0;
}
