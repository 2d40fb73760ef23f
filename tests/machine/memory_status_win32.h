#pragma once

// Windows only. GlobalMemoryStatus called directly, in standard types, for the tests
// that check what the tool reports against what this process is given: a 32-bit
// process is given other figures than a 64-bit one on the same machine.

#include <cstdint>

namespace testwin32 {

struct MemoryFigures {
  std::uint64_t totalPhys = 0;
  std::uint64_t availPhys = 0;
};

/// The process's own GlobalMemoryStatus, its sizes as the call gives them (SIZE_T:
/// 32 bits in a 32-bit program, 64 in a 64-bit one).
MemoryFigures OwnGlobalMemoryStatus();

}  // namespace testwin32
