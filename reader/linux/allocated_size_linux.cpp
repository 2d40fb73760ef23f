// glibc: the size malloc reserved for a block, for the reader's heap budget.
#include <malloc.h>

#include <cstddef>

std::size_t AllocatedSize(void* p) noexcept { return malloc_usable_size(p); }
