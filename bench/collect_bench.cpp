// Machine identification as the request command runs it, on this machine.
#include <benchmark/benchmark.h>

#include "bench_names.h"
#include "machine/machine_tag.h"

namespace {

void Collect(benchmark::State& state) {
  MachineTag wanted;  // every item flag set
  for (auto _ : state) {
    MachineTag tag;
    tag.Collect(wanted);
    benchmark::DoNotOptimize(tag.m_astrSystemInfo.data().data());
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(Collect)->Name(bench_names::kCollect)->Unit(benchmark::kMicrosecond);
