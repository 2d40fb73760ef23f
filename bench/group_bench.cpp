// Grouping 100,000 requests by machine against writing their records as JSON, the
// work of --json over the same requests once they are loaded.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>
#include <random>
#include <streambuf>
#include <vector>

#include "bench_names.h"
#include "reader/record_output.h"
#include "reader/request_rows.h"

namespace {

constexpr int kRequests = 100000;
constexpr int kMachines = 40000;

CString Text(const char* format, unsigned a, unsigned b = 0) {
  char text[96];
  std::snprintf(text, sizeof text, format, a, b);
  return CString::FromUtf8(text);
}

// Requests from kMachines machines in random order: most machines send two or three,
// a tenth of the requests come after a new adapter and a twentieth after a fresh
// installation (new volume serial number and system).
std::vector<RequestRow> MakeRows() {
  std::mt19937 random(20090404);
  std::vector<RequestRow> rows;
  rows.reserve(kRequests);
  for (int i = 0; i < kRequests; ++i) {
    const unsigned machine = static_cast<unsigned>(random() % kMachines);
    const unsigned drift = static_cast<unsigned>(random() % 20);
    RequestRow row;
    row.origin = "ZEMRequest-" + std::to_string(i) + ".qrx";
    row.tag = std::make_unique<MachineTag>();
    MachineTag& tag = *row.tag;
    // Processors since the Pentium III carry no serial number.
    tag.m_bCpuSerial = 0;
    tag.m_strName = Text("Customer %u", machine);
    tag.m_strCompany = Text("Company %u of Somewhere Ltd", machine % 977);
    tag.m_strProcessor = Text("Original OEM Processor, Family %u, Model %u", machine % 50, machine % 7);
    tag.m_astrSystemInfo.Add(Text("%u.00 gigabytes Total Physical Memory, 1.20 gigabytes Avail. Physical Memory", 2 + machine % 30));
    tag.m_astrSystemInfo.Add(Text("Windows NT/2000, v10.0.%u", drift == 1 ? 22631 : 19045));
    tag.m_astrSystemInfo.Add(tag.m_strProcessor);
    tag.m_strMacAddress = Text("00-1A-%02X-%04X", drift == 0 ? 0xFF : machine >> 16, machine & 0xFFFF);
    tag.m_strVolumeSerial = Text("%u", 100000u + machine * 2 + (drift == 1));
    rows.push_back(std::move(row));
  }
  return rows;
}

// Made once for both benchmarks; grouping sets only the rows' groups.
std::vector<RequestRow>& Rows() {
  static std::vector<RequestRow> rows = MakeRows();
  return rows;
}

// Takes the bytes and keeps none, as the null device does.
class NullBuffer : public std::streambuf {
 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  int overflow(int c) override { return c; }
};

void GroupRequests(benchmark::State& state) {
  std::vector<RequestRow>& rows = Rows();
  int groups = 0;
  for (auto _ : state) {
    GroupRows(rows);
    groups = 0;
    for (const RequestRow& row : rows) groups = std::max(groups, row.group);
    benchmark::DoNotOptimize(groups);
  }
  state.counters["groups"] = groups;
}

void RecordsJson(benchmark::State& state) {
  NullBuffer buffer;
  std::ostream out(&buffer);
  const std::vector<DoubtfulItem> none;
  for (auto _ : state) {
    for (const RequestRow& row : Rows()) {
      WriteRecordJson(out, *row.tag, &row.origin, nullptr, nullptr, &none);
      out << '\n';
    }
  }
}

}  // namespace

BENCHMARK(GroupRequests)->Name(bench_names::kGroupRequests)->Unit(benchmark::kMillisecond);
BENCHMARK(RecordsJson)->Name(bench_names::kRecordsJson)->Unit(benchmark::kMillisecond);
