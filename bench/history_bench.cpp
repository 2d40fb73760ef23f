// The request history's costs, each beside its floor from the same run:
// 1. recording N requests into SQLite, against reading them without a history (the
//    floor: decoding the same request bytes, DecodeRequest, as the reader does for
//    each file); once with a transaction per request (one file each) and once in
//    batches of 1,000 (a mailbox);
// 2. checking one new request against M recorded ones (Check: the anchors' index
//    lookups and the records they find; and Record of that one request, its
//    transaction included), on SQLite and, given a connection string, on PostgreSQL.
// Usage: talvenor-bench-history FOLDER [N [M [POSTGRES_SPEC]]]
// Wall-clock times: the databases' own work (fsync, the server) counts.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_cryptic.h"
#include "archive/request_codec.h"
#include "archive/request_key.h"
#include "history/history.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Machine i: its own serial, adapter and volume, one of 24 processor models.
std::unique_ptr<MachineTag> Machine(long i) {
  auto tag = std::make_unique<MachineTag>();
  tag->m_strCpuSerial.Format(u"%d-%d-0", static_cast<int>(1000 + i), static_cast<int>(i % 65536));
  tag->m_strProcessor.Format(u"Original OEM Processor, P6 Family, Model %d, Stepping %d", static_cast<int>(i % 24),
                             static_cast<int>(i % 7));
  tag->m_strMacAddress.Format(u"00-1A-%02X-%02X-%02X-%02X", static_cast<unsigned>((i >> 24) & 255),
                              static_cast<unsigned>((i >> 16) & 255), static_cast<unsigned>((i >> 8) & 255),
                              static_cast<unsigned>(i & 255));
  tag->m_strVolumeSerial.Format(u"%d", static_cast<int>(1215674398 + i));
  tag->m_strName.Format(u"Customer %d", static_cast<int>(i));
  tag->m_strCompany.Format(u"Company %d of Somewhere Ltd", static_cast<int>(i % 977));
  tag->m_astrSystemInfo.Add(u"2.00 gigabytes Total Physical Memory, 1.20 gigabytes Avail. Physical Memory");
  tag->m_astrSystemInfo.Add(u"Windows NT/2000, v5.1.2600 Service Pack 3");
  tag->m_astrSystemInfo.Add(tag->m_strProcessor);
  return tag;
}

struct Requests {
  std::vector<std::unique_ptr<MachineTag>> tags;
  std::vector<std::vector<BYTE>> bytes;
};

Requests MakeRequests(long first, long count, ArchiveCryptic& cipher) {
  Requests requests;
  for (long i = first; i < first + count; ++i) {
    requests.tags.push_back(Machine(i));
    requests.bytes.push_back(EncodeRequest(*requests.tags.back(), cipher));
  }
  return requests;
}

std::unique_ptr<History> OpenOrDie(const std::string& spec) {
  auto history = OpenHistory(spec, {.waitMilliseconds = 60000});
  if (!history) {
    std::fprintf(stderr, "talvenor-bench-history: %s\n", history.error().message.c_str());
    std::exit(1);
  }
  return std::move(*history);
}

// Decodes and records the requests, batch requests to a transaction; gives seconds.
double Record(History& history, const Requests& requests, size_t batch, ArchiveCryptic& cipher) {
  const auto start = Clock::now();
  std::vector<BatchEntry> entries;
  std::vector<std::unique_ptr<MachineTag>> decoded;
  for (size_t i = 0; i < requests.bytes.size(); ++i) {
    decoded.push_back(std::make_unique<MachineTag>());
    DecodeRequest(requests.bytes[i], cipher, *decoded.back());
    entries.push_back({requests.bytes[i], decoded.back().get(), Origin{.file = "request.qrx"}});
    if (entries.size() == batch || i + 1 == requests.bytes.size()) {
      const auto recorded = history.Record(entries);
      if (!recorded) {
        std::fprintf(stderr, "talvenor-bench-history: %s\n", recorded.error().message.c_str());
        std::exit(1);
      }
      entries.clear();
      decoded.clear();
    }
  }
  return Seconds(start);
}

double Floor(const Requests& requests, ArchiveCryptic& cipher) {
  const auto start = Clock::now();
  for (const auto& bytes : requests.bytes) {
    MachineTag tag;
    DecodeRequest(bytes, cipher, tag);
  }
  return Seconds(start);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Fills the history up to total requests, then times checks and single records.
void CheckAgainst(const char* label, const std::string& spec, long total, ArchiveCryptic& cipher) {
  auto history = OpenOrDie(spec);
  const long have = (*history->Counts()).requests;
  const auto fill = Clock::now();
  for (long first = have; first < total; first += 10000) {
    const Requests requests = MakeRequests(first, std::min(10000L, total - first), cipher);
    Record(*history, requests, 10000, cipher);
  }
  if (have < total) std::printf("%s: filled %ld requests in %.1f s\n", label, total - have, Seconds(fill));
  std::vector<double> shared, alone, recorded;
  for (int i = 0; i < 200; ++i) {
    // A re-install of an earlier machine with a new adapter; a machine never seen.
    auto again = Machine((i * 4999L) % total);
    again->m_strMacAddress.Format(u"02-00-00-00-%02X-%02X", static_cast<unsigned>(i >> 8), static_cast<unsigned>(i & 255));
    auto fresh = Machine(total + 1000000L + i);
    auto start = Clock::now();
    const auto found = history->Check(*again);
    shared.push_back(Seconds(start));
    if (!found || found->empty()) {
      std::fprintf(stderr, "talvenor-bench-history: the earlier request was not found\n");
      std::exit(1);
    }
    start = Clock::now();
    const auto none = history->Check(*fresh);
    alone.push_back(Seconds(start));
    if (!none || !none->empty()) std::exit(1);
    std::vector<BYTE> bytes = EncodeRequest(*again, cipher);
    start = Clock::now();
    const auto one = history->Record({{bytes, again.get(), Origin{.file = "new.qrx"}}});
    recorded.push_back(Seconds(start));
    if (!one) std::exit(1);
  }
  std::printf("%s, %ld recorded: check sharing an anchor %.3f ms, check sharing none %.3f ms, "
              "record one new request (its check and commit) %.3f ms (medians of 200)\n",
              label, total, Median(shared) * 1e3, Median(alone) * 1e3, Median(recorded) * 1e3);
  const std::string what = std::string(label) + ": check one against " + std::to_string(total);
  std::printf("== %-48s %8.3f ms (sharing an anchor, median of 200); goal under 5 ms: %s\n", what.c_str(),
              Median(shared) * 1e3, Median(shared) < 0.005 ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER [N [M [POSTGRES_SPEC]]]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const long n = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 100000;
  const long m = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 1000000;
  std::vector<BYTE> key(394);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<BYTE>(i * 37 + 11);
  ArchiveCryptic cipher{RequestKey(key)};

  const Requests requests = MakeRequests(0, n, cipher);
  const double floor = Floor(requests, cipher);
  std::printf("floor: decoding %ld requests %.3f s (%.2f us each)\n", n, floor, floor / n * 1e6);
  for (size_t batch : {size_t{1}, size_t{1000}}) {
    const std::filesystem::path path = folder / ("record-" + std::to_string(batch) + ".db");
    std::filesystem::remove(path);
    std::filesystem::remove(path.string() + "-wal");
    std::filesystem::remove(path.string() + "-shm");
    auto history = OpenOrDie(path.string());
    const double seconds = Record(*history, requests, batch, cipher);
    std::printf("SQLite: decoding and recording %ld requests, %zu a transaction: %.3f s (%.2f us each), "
                "%.1f times the floor\n",
                n, batch, seconds, seconds / n * 1e6, seconds / floor);
    const std::string what = "SQLite: recording " + std::to_string(n) + ", " + std::to_string(batch) + " a transaction";
    std::printf("== %-48s %8.1f x decoding alone; goal at most 2.00 x: %s\n", what.c_str(), seconds / floor,
                seconds / floor <= 2.0 ? "met" : "MISSED");
  }
  CheckAgainst("SQLite", (folder / "check.db").string(), m, cipher);
  if (argc > 4) CheckAgainst("PostgreSQL", argv[4], m, cipher);
  return 0;
}
