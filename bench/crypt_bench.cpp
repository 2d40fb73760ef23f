// The request cipher against a plain loop that adds one constant to each byte.
#include <benchmark/benchmark.h>

#include <vector>

#include "archive/archive_cryptic.h"
#include "bench_names.h"
#include "classlib/cmemfile.h"

namespace {

constexpr UINT kBytes = 1u << 20;

std::vector<BYTE> Plain() {
  std::vector<BYTE> bytes(kBytes);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i * 37 + 11);
  return bytes;
}

void AddConstant(benchmark::State& state) {
  std::vector<BYTE> bytes = Plain();
  for (auto _ : state) {
    for (BYTE& b : bytes) b = static_cast<BYTE>(b + 0x5A);
    benchmark::DoNotOptimize(bytes.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}

void Crypt(benchmark::State& state) {
  ArchiveCryptic cryptic;  // the request key beside this program
  const std::vector<BYTE> plain = Plain();
  CMemFile file(1024);
  file.Write(plain.data(), kBytes);
  for (auto _ : state) {
    cryptic.Crypt(&file, 1);
    benchmark::DoNotOptimize(file.Data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}

}  // namespace

BENCHMARK(AddConstant)->Name(bench_names::kAddConstant);
BENCHMARK(Crypt)->Name(bench_names::kCrypt);
