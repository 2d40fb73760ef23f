// The accounting allocator of talvenor-read and of the reader's page: every operator
// new and delete of the program passes through the heap budget (heap_budget.h). Sizes
// are those malloc actually reserved, so that frees give back exactly what was taken.
#include <cstdlib>
#include <new>

#include "reader/heap_budget.h"

// The bytes malloc reserved for p (allocated_size_linux.cpp, _win32.cpp, _web.cpp).
std::size_t AllocatedSize(void* p) noexcept;

namespace {

void* Allocate(std::size_t size) noexcept {
  void* p = std::malloc(size ? size : 1);
  if (!p) return nullptr;
  if (!HeapTake(AllocatedSize(p))) {
    std::free(p);
    return nullptr;
  }
  return p;
}

void Release(void* p) noexcept {
  if (!p) return;
  HeapGive(AllocatedSize(p));
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
