#include "tests/machine/memory_status_win32.h"

#include <windows.h>

namespace testwin32 {

MemoryFigures OwnGlobalMemoryStatus() {
  MEMORYSTATUS status{};
  status.dwLength = sizeof status;
  ::GlobalMemoryStatus(&status);
  return {status.dwTotalPhys, status.dwAvailPhys};
}

}  // namespace testwin32
