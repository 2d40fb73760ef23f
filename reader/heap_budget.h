#pragma once

#include <cstddef>

/// The reader's bound on the heap memory that one request may take while it is
/// loaded and printed, so that a small file cannot make the reader hold far more
/// than its own size. The bound takes effect only where the program links the
/// accounting allocator (heap_budget_new.cpp: talvenor-read, the page); elsewhere the
/// functions below count nothing and refuse nothing.

/// From now on, allocations that would raise the live heap more than extra bytes
/// above its present size fail with std::bad_alloc. Clears the refusal mark.
void LimitHeapGrowth(std::size_t extra);
/// Lifts the limit; the refusal mark stays.
void LiftHeapLimit();
/// True when an allocation was refused under the limit since it was last set.
bool HeapLimitRefused();

/// For the accounting allocator: takes bytes into the live count, or gives false and
/// sets the refusal mark when they would pass the limit.
bool HeapTake(std::size_t bytes);
/// For the accounting allocator: bytes freed.
void HeapGive(std::size_t bytes);
