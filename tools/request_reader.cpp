#include "tools/request_reader.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <limits>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <vector>

#include <CLI/CLI.hpp>

#include "archive/request_key.h"
#include "classlib/exceptions.h"
#include "classlib/file_name.h"
#include "machine/platform.h"
#include "reader/failure_text.h"
#include "reader/heap_budget.h"
#include "reader/json_text.h"
#include "reader/read_request.h"
#include "reader/record_checks.h"
#include "reader/record_output.h"
#include "reader/record_writer.h"
#include "reader/request_file.h"
#include "reader/request_rows.h"
#include "request/request_command.h"
#include "talvenor_version.h"
#include "tools/command_line.h"
#include "tools/compare.h"
#include "tools/console_main.h"

namespace {

constexpr const char* kProgram = "talvenor-read";

// Standard error carries file names from outside, each line through SayLine.
void SayError(std::ostream& err, const std::string& text) { SayLine(err, kProgram, text); }

// Writes the record and flushes it; fails with the reason when out failed.
RequestResult PrintRecord(const RecordWriter& writer, const MachineTag& tag, const std::string* file, bool first,
                          std::ostream& out, const RecordAdditions& additions) {
  errno = 0;
  writer.Record(out, tag, file, additions, first);
  out.flush();
  if (out) return {};
  return Fail(RequestFailure{WriteErrorReason()});
}

// Each file's record through writer; with no writer (--check) only the doubts, on
// standard error.
int ReadFiles(ArchiveCryptic& cipher, const std::vector<std::string>& files, const RecordWriter* writer,
              std::ostream& out, std::ostream& err) {
  int status = 0;
  bool anyDoubtful = false;
  bool first = true;
  for (const std::string& path : files) {
    const std::string name = RequestName(path);
    std::string reason;
    std::string cause;
    bool ok = false;
    bool writeError = false;
    bool printing = false;
    try {
      MachineTag tag;
      const RequestResult step = ReadBoundedRequest(path, cipher, tag);
      ok = step.ok();
      if (!ok) {
        reason = step.failure().reason;
        cause = step.failure().archiveCause;
      }
      if (ok) {
        const std::vector<DoubtfulItem> doubtful = CheckRecord(tag);
        anyDoubtful = anyDoubtful || !doubtful.empty();
        if (!writer) {
          for (const DoubtfulItem& item : doubtful) SayError(err, name + ": doubtful " + item.item + ": " + item.reason);
        } else {
          printing = true;
          const RequestResult printed = PrintRecord(*writer, tag, &path, first, out, {.doubtful = &doubtful});
          ok = printed.ok();
          if (!ok) reason = printed.failure().reason;
          writeError = !ok;
          first = false;
        }
      }
    } catch (const CException& e) {
      reason = name + ": " + ExceptionText(e);
    } catch (const std::bad_alloc&) {
      reason = name + ": out of memory";
    } catch (const std::exception& e) {
      reason = name + ": " + e.what();
    }
    LiftHeapLimit();
    if (!ok && HeapLimitRefused() && cause.empty()) reason = MemoryBoundReason(name);
    if (ok) continue;
    status = 1;
    SayError(err, reason);
    if (writeError) return status;
    errno = 0;
    if (writer && writer->Failure(out, {path, reason, cause, printing})) {
      out << std::flush;
      if (!out) {
        SayError(err, WriteErrorReason());
        return status;
      }
    }
  }
  return status == 0 && anyDoubtful ? 3 : status;
}

// The desk's outputs: every file read first, the requests grouped by machine, then
// written as rows.
enum class DeskOutput { table, csv, json };

struct DeskOptions {
  DeskOutput output;
  std::optional<Column> sort;
  CString filter;
};

int ReadDesk(ArchiveCryptic& cipher, const std::vector<std::string>& files, const DeskOptions& options,
             std::ostream& out, std::ostream& err) {
  int status = 0;
  bool anyDoubtful = false;
  std::vector<RequestRow> rows;
  // For JSON, each file's place in the output: a row, or the error object that stands for it.
  struct Failed {
    std::size_t before;  // the number of rows read before it
    std::string path, reason, cause;
  };
  std::vector<Failed> failed;
  for (const std::string& path : files) {
    const std::string name = RequestName(path);
    std::string reason;
    std::string cause;
    bool ok = false;
    try {
      auto tag = std::make_unique<MachineTag>();
      const RequestResult step = ReadBoundedRequest(path, cipher, *tag);
      ok = step.ok();
      if (ok) {
        RequestRow row;
        row.origin = path;
        row.tag = std::move(tag);
        row.doubtful = CheckRecord(*row.tag);
        anyDoubtful = anyDoubtful || !row.doubtful.empty();
        rows.push_back(std::move(row));
      } else {
        reason = step.failure().reason;
        cause = step.failure().archiveCause;
      }
    } catch (const CException& e) {
      ok = false;
      reason = name + ": " + ExceptionText(e);
    } catch (const std::bad_alloc&) {
      ok = false;
      reason = name + ": out of memory";
    } catch (const std::exception& e) {
      ok = false;
      reason = name + ": " + e.what();
    }
    LiftHeapLimit();
    if (!ok && HeapLimitRefused() && cause.empty()) reason = MemoryBoundReason(name);
    if (ok) continue;
    status = 1;
    SayError(err, reason);
    failed.push_back({rows.size(), path, reason, cause});
  }
  GroupRows(rows);
  errno = 0;
  if (options.output == DeskOutput::json) {
    std::size_t nextFailed = 0;
    for (std::size_t i = 0; i <= rows.size(); ++i) {
      for (; nextFailed < failed.size() && failed[nextFailed].before == i; ++nextFailed) {
        const Failed& f = failed[nextFailed];
        out << ErrorJson(f.path, f.reason, f.cause) << '\n';
      }
      if (i == rows.size()) break;
      WriteRowJson(out, rows[i]);
      out << '\n';
    }
  } else {
    FilterRows(rows, options.filter);
    SortRows(rows, options.sort.value_or(Column::group));
    if (options.output == DeskOutput::table) {
      WriteRowsTable(out, rows);
    } else {
      WriteRowsCsv(out, rows);
    }
  }
  out.flush();
  if (!out) {
    SayError(err, WriteErrorReason());
    return 1;
  }
  return status == 0 && anyDoubtful ? 3 : status;
}

int DescribeMachine(const RecordWriter& writer, std::ostream& out, std::ostream& err) {
  std::string reason;
  try {
    MachineTag tag;
    CollectRequest(tag, {}, {});
    // Asked before ExplainMissingItems, which may ask for the adapter list again.
    const std::optional<AdapterChoice> adapter = Platform::Current().LastAdapterChoice();
    const std::vector<MissingItem> missing = ExplainMissingItems(tag);
    const RequestResult printed =
        PrintRecord(writer, tag, nullptr, true, out, {.missing = &missing, .adapter = adapter ? &*adapter : nullptr});
    if (printed) return 0;
    reason = printed.failure().reason;
  } catch (const CException& e) {
    reason = "this machine cannot be described: " + ExceptionText(e);
  } catch (const std::bad_alloc&) {
    reason = "this machine cannot be described: out of memory";
  } catch (const std::exception& e) {
    reason = std::string("this machine cannot be described: ") + e.what();
  }
  SayError(err, reason);
  return 1;
}

}  // namespace

int RunReader(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app{"Deciphers request files with the request key and prints the record each one holds.", kProgram};
  // The same options everywhere: on Windows CLI11 would also take "/name" for an
  // option, and so misread paths that start at the drive's root.
  app.allow_windows_style_options(false);
  // Unknown options are named by CommandLine::Parse, before anything else is said.
  app.allow_extras(true);
  std::string keyFile;
  bool json = false;
  bool machine = false;
  bool check = false;
  std::vector<std::string> files;
  auto* keyOption =
      app.add_option("--key", keyFile, "Request key setting to decipher with (default: the installed request.key)")
          ->type_name("FILE");
  auto* jsonOption = app.add_flag("--json", json, "Print one JSON object per file, one per line");
  auto* checkOption = app.add_flag("--check", check,
                                   "Read the files and print nothing; the exit status says how they read");
  auto* machineOption =
      app.add_flag("--machine", machine, "Describe this machine as a request made here would; reads no file");
  auto* filesOption =
      app.add_option("FILE", files, "Request files to read; - reads standard input. A file may hold at most 16 MiB")
          ->type_name("");
  std::vector<std::string> compare;
  auto* compareOption = app.add_option("--compare", compare,
                                       "Compare two requests: is NEW from the machine OLD came from, and what changed "
                                       "(status 0 same, 4 changed, 5 different)")
                            ->expected(2)
                            ->type_name("OLD NEW");
  bool table = false;
  bool csv = false;
  bool group = false;
  std::string sortKey;
  std::string filter;
  auto* tableOption = app.add_flag("--table", table,
                                   "Print one row per request, grouped by the machine it comes from, aligned for a "
                                   "terminal");
  auto* csvOption = app.add_flag("--csv", csv, "Write the rows of --table as CSV for a spreadsheet");
  auto* groupOption = app.add_flag("--group", group,
                                   "With --json: read every file first, and add each request's group of the same "
                                   "machine and the items changed within it");
  auto* sortOption = app.add_option("--sort", sortKey,
                                    "Order the rows of --table or --csv by KEY (group, changed, origin, name, company, "
                                    "cpu_serial, adapter, volume_serial, os, memory, doubtful, notes); default group")
                         ->type_name("KEY");
  auto* filterOption = app.add_option("--filter", filter,
                                      "Keep the rows of --table or --csv with a cell holding TEXT, ignoring case")
                           ->type_name("TEXT");
  tableOption->excludes(csvOption)->excludes(jsonOption)->excludes(checkOption)->excludes(machineOption);
  csvOption->excludes(jsonOption)->excludes(checkOption)->excludes(machineOption);
  groupOption->needs(jsonOption);
  machineOption->excludes(keyOption)->excludes(filesOption)->excludes(checkOption);
  checkOption->excludes(jsonOption);
  compareOption->excludes(machineOption)->excludes(filesOption)->excludes(checkOption);
  compareOption->excludes(tableOption)->excludes(csvOption)->excludes(groupOption);
  app.set_version_flag("--version", std::string(kProgram) + " " + talvenor::kVersionText);

  const CommandLine commandLine{
      kProgram, {"--key", "--compare", "--sort", "--filter"}, {"--key", "--compare", "--sort"},
      {"--key", "--json", "--check", "--machine", "--compare", "--table", "--csv", "--group", "--sort", "--filter",
       "--version", "--help", "-h"}};
  if (const int status = commandLine.Parse(app, argc, argv, out, err); status >= 0) return status;
  if (!machine && files.empty() && compare.empty()) {
    commandLine.Say(err, std::string("a request FILE, --compare or --machine is required (see ") + kProgram +
                             " --help)");
    return 2;
  }

  std::optional<Column> sort;
  if (*sortOption || *filterOption) {
    if (!table && !csv) {
      commandLine.Say(err, std::string(*sortOption ? "--sort" : "--filter") + " needs --table or --csv");
      return 2;
    }
  }
  if (*sortOption) {
    sort = ColumnByKey(sortKey);
    if (!sort) {
      commandLine.Say(err, "--sort: no column is called " + sortKey + " (see " + kProgram + " --help)");
      return 2;
    }
  }

  // The format of single records: one option each.
  const RecordWriter& writer = json ? JsonWriter() : ListingWriter();
  if (machine) return DescribeMachine(writer, out, err);

  const RequestKeyResult<RequestKey> key = *keyOption ? RequestKey::Load(PathFromProgramText(keyFile)) : RequestKey::Load();
  if (!key) {
    SayError(err, KeyFailureText(key.failure()));
    return 2;
  }
  ArchiveCryptic cipher(*key);
  if (!compare.empty()) {
    // Each request within the bound of its own size, the one read first held meanwhile.
    auto read = [&](const std::string& path, MachineTag& tag) -> RequestResult {
      const RequestResult loaded = ReadBoundedRequest(path, cipher, tag);
      LiftHeapLimit();
      return loaded;
    };
    return RunCompare(read, compare[0], compare[1], writer, out, err);
  }
  if (table || csv || group) {
    const DeskOptions options{table ? DeskOutput::table : csv ? DeskOutput::csv : DeskOutput::json, sort,
                              DecodeFileName(filter)};
    return ReadDesk(cipher, files, options, out, err);
  }
  return ReadFiles(cipher, files, check ? nullptr : &writer, out, err);
}

int ReaderMain(int argc, const char* const* argv) {
  return RunConsoleProgram(kProgram, [&] { return RunReader(argc, argv, std::cout, std::cerr); });
}
