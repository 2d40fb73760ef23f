/*
 * Keeps the heap budget in three atomics shared by the allocator hooks and the limit calls: the
 * live byte count, the limit and the refusal mark.
 */
#include "reader/heap_budget.h"

#include <atomic>
#include <limits>

namespace {

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_limit{kNoLimit};
std::atomic<bool> g_refused{false};

}  // namespace

void LimitHeapGrowth(std::size_t extra) {
  const std::size_t live = g_live.load();
  g_refused = false;
  // Clamped so that live plus extra never wraps past the maximum.
  g_limit = extra > kNoLimit - live ? kNoLimit : live + extra;
}

void LiftHeapLimit() { g_limit = kNoLimit; }

bool HeapLimitRefused() { return g_refused; }

bool HeapTake(std::size_t bytes) {
  const std::size_t live = g_live.fetch_add(bytes) + bytes;
  // live < bytes catches the sum wrapping around; a refused take is subtracted back out.
  if (live < bytes || live > g_limit.load()) {
    g_live -= bytes;
    g_refused = true;
    return false;
  }
  return true;
}

void HeapGive(std::size_t bytes) { g_live -= bytes; }
