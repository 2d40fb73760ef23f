// The archive encoding against memcpy of the same number of bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive/carchive.h"
#include "bench_names.h"
#include "archive/string_array.h"
#include "classlib/cmemfile.h"

namespace {

constexpr size_t kLongUnits = size_t{1} << 20;
constexpr int kShortCount = 10000;

CString LongString() {
  std::u16string text(kLongUnits, u'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(0x20 + i % 0x3A0);
  return CString(std::move(text));
}

// Names and lines as a request holds them, 9 to 24 code units each.
CStringArray ShortStrings() {
  CStringArray strings;
  for (int i = 0; i < kShortCount; ++i) {
    CString s;
    s.Format(u"%s %05d", i % 3 ? u"Ann Example" : u"Bee Company Ltd Ünit", i);
    strings.Add(s.Left(9 + i % 16));
  }
  return strings;
}

template <typename Store>
std::vector<BYTE> StoredBytes(Store store) {
  CMemFile file(1024);
  CArchive ar(&file, CArchive::store, 4096, nullptr);
  store(ar);
  ar.Close();
  return std::vector<BYTE>(file.Data(), file.Data() + file.GetLength());
}

void FillMemFile(CMemFile& file, const std::vector<BYTE>& bytes) {
  file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  file.SeekToBegin();
}

void Memcpy(benchmark::State& state, const std::vector<BYTE>& source) {
  std::vector<BYTE> target(source.size());
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}

// Each iteration stores into a new memory file, as the request writer does.
template <typename Store>
void ArchiveStore(benchmark::State& state, size_t bytes, Store store) {
  for (auto _ : state) {
    CMemFile file(1024);
    CArchive ar(&file, CArchive::store, 4096, nullptr);
    store(ar);
    ar.Close();
    benchmark::DoNotOptimize(file.Data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void MemcpyLong(benchmark::State& state) {
  const CString text = LongString();
  Memcpy(state, StoredBytes([&](CArchive& ar) { ar << text; }));
}

void StoreLong(benchmark::State& state) {
  const CString text = LongString();
  const size_t bytes = StoredBytes([&](CArchive& ar) { ar << text; }).size();
  ArchiveStore(state, bytes, [&](CArchive& ar) { ar << text; });
}

void LoadLong(benchmark::State& state) {
  const CString text = LongString();
  const std::vector<BYTE> bytes = StoredBytes([&](CArchive& ar) { ar << text; });
  CMemFile file(1024);
  FillMemFile(file, bytes);
  for (auto _ : state) {
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load, 4096, nullptr);
    CString loaded;
    ar >> loaded;
    benchmark::DoNotOptimize(loaded.c_str());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void MemcpyShort(benchmark::State& state) {
  CStringArray strings = ShortStrings();
  Memcpy(state, StoredBytes([&](CArchive& ar) { strings.Serialize(ar); }));
}

void StoreShort(benchmark::State& state) {
  CStringArray strings = ShortStrings();
  const size_t bytes = StoredBytes([&](CArchive& ar) { strings.Serialize(ar); }).size();
  ArchiveStore(state, bytes, [&](CArchive& ar) { strings.Serialize(ar); });
}

void LoadShort(benchmark::State& state) {
  CStringArray strings = ShortStrings();
  const std::vector<BYTE> bytes = StoredBytes([&](CArchive& ar) { strings.Serialize(ar); });
  CMemFile file(1024);
  FillMemFile(file, bytes);
  for (auto _ : state) {
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load, 4096, nullptr);
    CStringArray loaded;
    loaded.Serialize(ar);
    benchmark::DoNotOptimize(loaded.data().data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

}  // namespace

// Each floor runs right before the benchmarks measured against it.
BENCHMARK(MemcpyLong)->Name(bench_names::kMemcpyLong);
BENCHMARK(StoreLong)->Name(bench_names::kStoreLong);
BENCHMARK(LoadLong)->Name(bench_names::kLoadLong);
BENCHMARK(MemcpyShort)->Name(bench_names::kMemcpyShort);
BENCHMARK(StoreShort)->Name(bench_names::kStoreShort);
BENCHMARK(LoadShort)->Name(bench_names::kLoadShort);
