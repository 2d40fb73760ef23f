// Runs the in-process benchmarks, then sets each against its floor from the same
// run: absolute times drift on shared machines, ratios much less.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_names.h"

namespace {

// Collects the processor seconds per iteration of every repetition of every
// benchmark. Processor time, not wall time: on a shared machine the wall time of a
// single-threaded loop also counts the time other work held the processor.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const double seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      if (run.run_type == Run::RT_Iteration) {
        m_seconds[run.run_name.function_name].push_back(seconds);
      } else if (run.aggregate_name == "median") {
        m_medians[run.run_name.function_name] = seconds;
      }
    }
  }

  /// The median over the repetitions, or a negative value when the benchmark did not run.
  double Median(const std::string& name) const {
    auto it = m_seconds.find(name);
    if (it == m_seconds.end() || it->second.empty()) {
      auto median = m_medians.find(name);
      return median == m_medians.end() ? -1 : median->second;
    }
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }

 private:
  std::map<std::string, std::vector<double>> m_seconds;
  std::map<std::string, double> m_medians;  // when only aggregates are reported
};

struct Pairing {
  const char* subject;
  const char* floor;
  const char* what;
  double maxRatio;  // the goal as subject time over floor time; 0 for none
};

const Pairing kPairings[] = {
    {bench_names::kStoreLong, bench_names::kMemcpyLong, "CArchive store, string of 1 Mi code units", 2.0},
    {bench_names::kLoadLong, bench_names::kMemcpyLong, "CArchive load, string of 1 Mi code units", 2.0},
    {bench_names::kStoreShort, bench_names::kMemcpyShort, "CArchive store, record of 10,000 short strings", 0},
    {bench_names::kLoadShort, bench_names::kMemcpyShort, "CArchive load, record of 10,000 short strings", 0},
    {bench_names::kCrypt, bench_names::kAddConstant, "ArchiveCryptic::Crypt over 1 MiB", 2.0},
    {bench_names::kGroupRequests, bench_names::kRecordsJson, "100,000 requests grouped by machine", 1.5},
};

constexpr double kCollectGoalSeconds = 2e-3;
constexpr double kGroupGoalSeconds = 1.0;

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nmedian processor time per iteration against the floor measured in this run:\n");
  for (const Pairing& p : kPairings) {
    const double subject = reporter.Median(p.subject);
    const double floor = reporter.Median(p.floor);
    if (subject < 0 || floor <= 0) continue;
    const double ratio = subject / floor;
    std::printf("== %-48s %8.2f x %-20s throughput %.2f of it", p.what, ratio, p.floor, 1 / ratio);
    if (p.maxRatio > 0) {
      std::printf("; goal at most %.2f x: %s", p.maxRatio, Verdict(ratio <= p.maxRatio));
    }
    std::printf("\n");
  }
  const double collect = reporter.Median(bench_names::kCollect);
  if (collect >= 0) {
    std::printf("== %-48s %8.3f ms; goal under %.0f ms: %s\n", "MachineTag::Collect on this machine", collect * 1e3,
                kCollectGoalSeconds * 1e3, Verdict(collect < kCollectGoalSeconds));
  }
  const double group = reporter.Median(bench_names::kGroupRequests);
  if (group >= 0) {
    std::printf("== %-48s %8.3f s; goal under %.0f s: %s\n", "100,000 requests grouped by machine", group,
                kGroupGoalSeconds, Verdict(group < kGroupGoalSeconds));
  }
  return 0;
}
