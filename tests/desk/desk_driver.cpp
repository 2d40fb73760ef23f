// The C++ side of the desk's browser test: what the intake library and the history
// make of the same inputs that the page's modules read, printed for the test to
// compare.
//   desk_driver intake [--small] FILE...  one JSON line per file: its items and its failure
//                                     (--small: the bounds of SmallLimits)
//   desk_driver history-export CSV    a history of the test's requests, exported
//   desk_driver history-import IN OUT IN imported into a new history, exported again
//   desk_driver history-machines IN   IN imported; one JSON line: each request's machine
//   desk_driver requests KEYFILE DIR  the table's requests, written with the key into DIR
// The intake's request test is the one of tests/intake: the stand-in requests' magic.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "archive/archive_cryptic.h"
#include "archive/request_codec.h"
#include "archive/request_key.h"
#include "classlib/file_name.h"
#include "history/history.h"
#include "history/stored_form.h"
#include "intake/intake.h"
#include "reader/compare.h"
#include "tests/intake/intake_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

using nlohmann::json;

const char* CauseName(IntakeCause cause) {
  switch (cause) {
    case IntakeCause::cannotRead: return "cannotRead";
    case IntakeCause::inputTooLarge: return "inputTooLarge";
    case IntakeCause::messageTooLarge: return "messageTooLarge";
    case IntakeCause::headerTooLarge: return "headerTooLarge";
    case IntakeCause::nestedTooDeep: return "nestedTooDeep";
    case IntakeCause::unterminated: return "unterminated";
    case IntakeCause::malformedMessage: return "malformedMessage";
    case IntakeCause::memberTooLarge: return "memberTooLarge";
    case IntakeCause::expandsTooFar: return "expandsTooFar";
    case IntakeCause::archiveTooLarge: return "archiveTooLarge";
    case IntakeCause::tooManyMembers: return "tooManyMembers";
    case IntakeCause::encryptedMember: return "encryptedMember";
    case IntakeCause::damagedArchive: return "damagedArchive";
    case IntakeCause::unavailable: return "unavailable";
  }
  return "?";
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const unsigned char b : bytes) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

json Chain(const IntakeOrigin& origin) {
  json chain = json::array();
  for (const OriginStep& step : origin.chain) {
    json s = {{"kind", std::string(OriginKindName(step.kind))}, {"number", step.number}};
    for (const OriginField& field : kOriginFields) s[std::string(field.json)] = step.*field.member;
    chain.push_back(s);
  }
  return chain;
}

// Bounds small enough that the test's few kilobytes of mail pass each of them; the
// page's test reads the same files with the same bounds (desk_test.js, SMALL_LIMITS).
IntakeLimits SmallLimits() {
  IntakeLimits limits;
  limits.requestBytes = 4096;
  limits.messageBytes = 12288;
  limits.headerBytes = 1024;
  limits.depth = 4;
  limits.memberBytes = 4096;
  limits.expansionRatio = 2;
  limits.expansionFloor = 1024;
  limits.expandedBytes = 4000;
  limits.members = 4;
  return limits;
}

int Intake(int argc, char** argv) {
  const bool small = argc > 2 && std::string(argv[2]) == "--small";
  const IntakeLimits limits = small ? SmallLimits() : IntakeLimits{};
  for (int i = small ? 3 : 2; i < argc; ++i) {
    json items = json::array();
    const auto read = ReadIntake(
        DecodeFileName(argv[i]).str(), intaketest::LooksLikeTestRequest,
        [&](IntakeItem&& item) {
          json out = {{"path", item.origin.Path()}, {"chain", Chain(item.origin)}};
          switch (item.kind) {
            case IntakeItem::request: out["kind"] = "request"; out["bytes"] = Hex(item.bytes); break;
            case IntakeItem::skipped: out["kind"] = "skipped"; out["bytes"] = Hex(item.bytes); break;
            case IntakeItem::refused:
              out["kind"] = "refused";
              out["cause"] = CauseName(item.refusal.what);
              out["limit"] = item.refusal.limit;
              break;
          }
          items.push_back(out);
        },
        limits);
    json line = {{"items", items}, {"failure", nullptr}};
    if (!read) line["failure"] = {{"cause", CauseName(read.error().what)}, {"limit", read.error().limit}};
    std::cout << line.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
  }
  return 0;
}

// The rule of the compare: the same machine unless it calls the two different.
HistoryOptions Options() {
  HistoryOptions options;
  options.rule = [](const MachineTag& earlier, const MachineTag& later) {
    return CompareStates(earlier, later).verdict != Comparison::Verdict::different;
  };
  std::int64_t clock = 1733050800000000;  // 2024-12-01T11:00:00Z
  options.clock = [clock]() mutable { return clock += 1500001; };
  return options;
}

std::unique_ptr<History> Fresh(const std::filesystem::path& folder) {
  auto history = OpenHistory((folder / "history.db").string(), Options());
  if (!history) {
    std::cerr << "the history did not open: " << history.error().message << '\n';
    std::exit(1);
  }
  return std::move(*history);
}

struct Machine {
  const char* cpu;
  const char* processor;
  const char* mac;
  const char* volume;
  const char16_t* name;
  const char16_t* company;
};

std::unique_ptr<MachineTag> Record(const Machine& m) {
  auto tag = std::make_unique<MachineTag>();
  tag->m_nTagWord = 0x2a;
  auto item = [](BOOL& flag, CString& text, const char* value) {
    flag = value != nullptr;
    if (value) text = CString::FromUtf8(value);
  };
  item(tag->m_bCpuSerial, tag->m_strCpuSerial, m.cpu);
  item(tag->m_bSystemInfo, tag->m_strProcessor, m.processor);
  item(tag->m_bMacAddress, tag->m_strMacAddress, m.mac);
  item(tag->m_bVolumeSerial, tag->m_strVolumeSerial, m.volume);
  tag->m_strName = CString(std::u16string(m.name));
  tag->m_strCompany = CString(std::u16string(m.company));
  if (m.processor) {
    tag->m_astrSystemInfo.Add(u"16.7 gigabytes Total Physical Memory, 9.10 gigabytes Avail. Physical Memory");
    tag->m_astrSystemInfo.Add(u"Windows 10 Pro, v10.0 build 19045");
    tag->m_astrSystemInfo.Add(tag->m_strProcessor);
  }
  return tag;
}

// A chain of three requests sharing anchors pairwise, a changed adapter, a re-install
// (the same bytes read twice), two machines of their own, and texts a spreadsheet or a
// careless parser would mistake.
int HistoryExport(const char* out) {
  const Machine machines[] = {
      {"BFEBFBFF000906EA", "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz", "00-1B-21-3A-4F-01", "4A1F-22B0", u"Ann Example", u"Example GmbH"},
      {nullptr, nullptr, "00-1B-21-3A-4F-01", "4A1F-22B0", u"Ann Example", u"=HYPERLINK(\"http://x\")"},
      {"BFEBFBFF000906EA", "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz", "02-42-AC-11-00-02", "4A1F-22B0", u"Ann, \"Example\"", u"Example GmbH"},
      {"178BFBFF00A20F10", "AMD Ryzen 7 5800X 8-Core Processor", "52-54-00-12-34-56", "9C3E-0F11", u"J\u00f6rg M\u00fcller", u"M\u00fcller & S\u00f6hne\nKG"},
      {"000306C3", "Intel(R) Xeon(R) CPU E5-2680 v3", "08-00-27-AA-BB-CC", "1111-2222", u"-2+3", u"\u041e\u041e\u041e \u0420\u043e\u0433"},
  };
  const testsupport::TempFolder temp("desk-history");
  const std::filesystem::path& folder = temp.path();
  {
    auto history = Fresh(folder);
    std::vector<std::unique_ptr<MachineTag>> tags;
    int n = 0;
    for (const Machine& m : machines) {
      tags.push_back(Record(m));
      BatchEntry entry;
      entry.bytes = RecordBytes(*tags.back());
      const std::string tail = "request " + std::to_string(++n);
      entry.bytes.insert(entry.bytes.end(), tail.begin(), tail.end());
      entry.tag = tags.back().get();
      entry.origin = {"inbox.mbox", "ZEMRequest.qrx", "Ann Example <ann@example.com>",
                      "Tue, 5 Mar 2024 09:12:44 +0100", "@SUM(A1) request " + std::to_string(n),
                      "m" + std::to_string(n) + "@example.com"};
      if (!history->Record({entry})) return 1;
      if (n == 1) {
        // The same request again, from a file of its own.
        entry.origin = {"ZEMRequest.qrx", "", "", "", "", ""};
        if (!history->Record({entry})) return 1;
      }
    }
    auto csv = history->ExportCsv();
    if (!csv) return 1;
    std::ofstream(out, std::ios::binary) << *csv;
  }
  return 0;
}

std::string Slurp(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int HistoryImport(const char* in, const char* out, bool machines) {
  const testsupport::TempFolder temp("desk-history");
  const std::filesystem::path& folder = temp.path();
  int status = 0;
  {
    auto history = Fresh(folder);
    const auto added = history->ImportCsv(Slurp(in));
    if (!added) {
      std::cerr << "the import failed: " << added.error().message << '\n';
      status = 1;
    } else if (machines) {
      // Each request's machine, by the hexadecimal of the request's bytes.
      json lines = json::object();
      const auto counts = history->Counts();
      for (std::int64_t id = 1; counts && id <= counts->requests; ++id) {
        const auto machine = history->MachineRequests(id);
        if (!machine || machine->empty()) continue;
        json same = json::array();
        std::string self;
        for (const StoredRequest& request : *machine) {
          if (request.id == id) self = Hex(std::string(request.bytes.begin(), request.bytes.end()));
          same.push_back(Hex(std::string(request.bytes.begin(), request.bytes.end())));
        }
        lines[self] = same;
      }
      std::cout << lines.dump() << '\n';
    } else {
      auto csv = history->ExportCsv();
      if (!csv) return 1;
      std::ofstream(out, std::ios::binary) << *csv;
    }
  }
  return status;
}

// Requests as makers receive them: a chain of three sharing anchors pairwise (the
// adapter changed, then the volume), the same machine re-installed, a virtual machine's
// adapter, two machines of their own, and names and companies that a spreadsheet would
// take for formulas or that need the cell's escapes.
int Requests(const char* keyFile, const char* dir) {
  const auto key = RequestKey::Load(keyFile);
  if (!key) {
    std::cerr << "the request key did not load\n";
    return 1;
  }
  ArchiveCryptic cipher(*key);
  struct Request {
    const char* file;
    const char* cpu;
    const char16_t* processor;
    const char16_t* memory;
    const char16_t* os;
    const char* mac;
    const char* volume;
    const char16_t* name;
    const char16_t* company;
  };
  // The texts in the forms the request tool writes them (reader/record_checks.cpp).
  const char16_t* kP6 = u"Original OEM Processor, P6 Family, Model 14, Stepping 10";
  const char16_t* kP6b = u"Original OEM Processor, P6 Family, Model 15, Stepping 2";
  const char16_t* kUnknown = u"unknown Processor, unknown Family, Model 1, Stepping 0";
  const char16_t* kMem4 = u"4.29 gigabytes Total Physical Memory, 1.73 gigabytes Avail. Physical Memory";
  const char16_t* kMem3 = u"3.22 gigabytes Total Physical Memory, 2.05 gigabytes Avail. Physical Memory";
  const char16_t* kMem2 = u"2.15 gigabytes Total Physical Memory, 512.00 megabytes Avail. Physical Memory";
  const char16_t* kWin10 = u"Windows NT/2000, v10.0.19045";
  const char16_t* kWin11 = u"Windows NT/2000, v10.0.22631";
  const char16_t* kLinux = u"Linux, v6.1.0 Debian GNU/Linux 12 (bookworm)";
  const Request requests[] = {
      {"anna-2023.qrx", "-1056969216-394305-1", kP6, kMem4, kWin10, "00-1B-21-3A-4F-01", "1243619888", u"Anna Lindqvist", u"Nordmark Tooling AB"},
      {"anna-2024.qrx", "-1056969216-394305-1", kP6, kMem4, kWin10, "00-1B-21-3A-4F-77", "1243619888", u"Anna Lindqvist", u"Nordmark Tooling AB"},
      {"anna-2025.qrx", "-1056969216-394305-1", kP6, kMem4, kWin11, "00-1B-21-3A-4F-77", "-2113204738", u"A. Lindqvist", u"Nordmark Tooling AB"},
      {"jorg.qrx", "-1056969216-10489617-0", kP6b, kMem3, kWin11, "D8-BB-C1-5E-20-9A", "1523418897", u"J\u00f6rg M\u00fcller", u"M\u00fcller & S\u00f6hne KG"},
      {"jorg-reinstall.qrx", "-1056969216-10489617-0", kP6b, kMem3, kWin11, "D8-BB-C1-5E-20-9A", "-730196161", u"J\u00f6rg M\u00fcller", u"M\u00fcller & S\u00f6hne KG"},
      {"vm.qrx", "0-0-0", kUnknown, kMem2, kLinux, "52-54-00-12-34-56", "0", u"Build \xD800Server", u"=HYPERLINK(\"http://x.example\")"},
      {"spreadsheet.qrx", "-1056969216-526060-2", kP6, kMem2, kWin10, "3C-52-82-0A-11-F4", "192380441", u"-2+3", u"Lee, \"Quoted\" \\ \u202eCo.\u2028\tLtd"},
  };
  std::filesystem::create_directories(dir);
  for (const Request& r : requests) {
    MachineTag tag;
    tag.m_nTagWord = 0;
    tag.m_bCpuSerial = TRUE;
    tag.m_strCpuSerial = CString::FromUtf8(r.cpu);
    tag.m_bSystemInfo = TRUE;
    tag.m_strProcessor = CString(std::u16string(r.processor));
    tag.m_astrSystemInfo.Add(CString(std::u16string(r.memory)));
    tag.m_astrSystemInfo.Add(CString(std::u16string(r.os)));
    tag.m_astrSystemInfo.Add(tag.m_strProcessor);
    tag.m_bMacAddress = TRUE;
    tag.m_strMacAddress = CString::FromUtf8(r.mac);
    tag.m_bVolumeSerial = TRUE;
    tag.m_strVolumeSerial = CString::FromUtf8(r.volume);
    tag.m_strName = CString(std::u16string(r.name));
    tag.m_strCompany = CString(std::u16string(r.company));
    const std::vector<BYTE> bytes = EncodeRequest(tag, cipher);
    std::ofstream out(std::filesystem::path(dir) / r.file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "intake") return Intake(argc, argv);
  if (mode == "history-export" && argc == 3) return HistoryExport(argv[2]);
  if (mode == "history-import" && argc == 4) return HistoryImport(argv[2], argv[3], false);
  if (mode == "requests" && argc == 4) return Requests(argv[2], argv[3]);
  if (mode == "history-machines" && argc == 3) return HistoryImport(argv[2], nullptr, true);
  std::cerr << "usage: desk_driver intake FILE... | history-export CSV | history-import IN OUT | history-machines IN | requests KEYFILE DIR\n";
  return 2;
}
