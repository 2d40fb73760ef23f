// The accounting allocator of the reader's page, as talvenor-read has its own
// (tools/heap_budget_new.cpp): every operator new and delete of the page passes
// through the heap budget (reader/heap_budget.h), counted in the sizes malloc
// actually reserved, so that the page refuses what the program refuses.
#include <malloc.h>

#include <cstdlib>
#include <new>

#include "reader/heap_budget.h"

namespace {

void* Allocate(std::size_t size) noexcept {
  void* p = std::malloc(size ? size : 1);
  if (!p) return nullptr;
  if (!HeapTake(malloc_usable_size(p))) {
    std::free(p);
    return nullptr;
  }
  return p;
}

void Release(void* p) noexcept {
  if (!p) return;
  HeapGive(malloc_usable_size(p));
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
