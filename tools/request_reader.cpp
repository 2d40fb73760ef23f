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
#include "machine/virtualization.h"
#include "reader/failure_text.h"
#include "reader/heap_budget.h"
#include "reader/input_requests.h"
#include "reader/json_text.h"
#include "reader/read_request.h"
#include "reader/record_checks.h"
#include "reader/record_output.h"
#include "reader/record_writer.h"
#include "reader/request_extras.h"
#include "reader/request_file.h"
#include "reader/request_rows.h"
#include "request/request_command.h"
#include "talvenor_version.h"
#include "tools/command_line.h"
#include "tools/compare.h"
#include "tools/console_main.h"
#include "tools/request_history.h"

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
  return Fail(RequestError{WriteErrorReason()});
}

// The bytes of a request an input gave, as the reader loads them.
std::span<const BYTE> Bytes(const InputItem& item) {
  return {reinterpret_cast<const BYTE*>(item.bytes.data()), item.bytes.size()};
}

// Records the request just read in the history, its heap limit lifted meanwhile and
// set again after; gives the history's report, or why the history failed.
Result<HistoryReport, std::string> RecordRead(ReaderHistory& history, const InputItem& item, const MachineTag& tag,
                                              const std::string& path) {
  LiftHeapLimit();
  auto recorded = history.Record({{Bytes(item), &tag, path, &item.origin}});
  LimitHeapGrowth(RequestHeapAllowance(item.bytes.size()));
  if (!recorded) return Fail(recorded.error());
  return std::move(recorded->front());
}

// Each request's record through writer; with no writer (--check) only the doubts, on
// standard error. With a history, every request read is recorded and reported; a
// failure of the history ends the run.
int ReadFiles(ArchiveCryptic& cipher, const std::vector<std::string>& files, const RecordWriter* writer,
              std::ostream& out, std::ostream& err, ReaderHistory* history) {
  int status = 0;
  bool anyDoubtful = false;
  bool first = true;
  bool stopped = false;
  // Flushes what the writer wrote beside a record; false, after saying why, when out failed.
  auto flushed = [&](bool wrote) {
    if (!wrote) return true;
    out << std::flush;
    if (out) return true;
    SayError(err, WriteErrorReason());
    status = 1;
    stopped = true;
    return false;
  };
  for (const std::string& path : files) {
    ReadInput(path, cipher, [&](const InputItem& item) {
      const std::string name = item.Name();
      if (item.kind == InputItem::skipped) {
        SayError(err, name + ": skipped, " + kSkippedText);
        errno = 0;
        return !writer || flushed(writer->Skipped(out, path, item.origin));
      }
      // How far the request got: a failure while printing leaves a record cut off, and
      // a failure of out itself ends the run.
      enum class Stage { reading, printing, outputFailed } stage = Stage::reading;
      RequestResult turn;
      bool historyFailed = false;
      if (item.kind == InputItem::failed) {
        turn = Fail(item.failure);
      } else {
        try {
          MachineTag tag;
          turn = LoadBoundedRequest(Bytes(item), cipher, tag, name);
          std::optional<HistoryReport> report;
          if (turn && history) {
            auto recorded = RecordRead(*history, item, tag, path);
            if (recorded) {
              report = std::move(*recorded);
            } else {
              historyFailed = true;
              turn = Fail(RequestError{recorded.error()});
            }
          }
          if (turn) {
            const std::vector<DoubtfulItem> doubtful = CheckRecord(tag);
            anyDoubtful = anyDoubtful || !doubtful.empty();
            if (!writer) {
              for (const DoubtfulItem& d : doubtful) SayError(err, name + ": doubtful " + d.item + ": " + d.reason);
            } else {
              stage = Stage::printing;
              const std::vector<std::string> notes = RecordNotes(tag);
              turn = PrintRecord(*writer, tag, &path, first, out,
                                 {.doubtful = &doubtful,
                                  .origin = &item.origin,
                                  .notes = &notes,
                                  .history = report ? &*report : nullptr});
              if (!turn) stage = Stage::outputFailed;
              first = false;
            }
          }
        } catch (...) {
          turn = Fail(RaisedFailure(name));
        }
        LiftHeapLimit();
      }
      if (turn) return true;
      const std::string cause = turn.error().archiveCause;
      const bool bounded = item.kind != InputItem::failed && HeapLimitRefused() && cause.empty();
      const std::string reason = bounded ? MemoryBoundReason(name) : turn.error().message;
      status = 1;
      SayError(err, reason);
      if (stage == Stage::outputFailed) {
        stopped = true;
        return false;
      }
      errno = 0;
      const bool told = !writer || flushed(writer->Failure(
                                       out, {path, reason, cause, stage == Stage::printing, &item.origin}));
      // A failure of the history ends the run after this request's error.
      if (historyFailed) stopped = true;
      return told && !historyFailed;
    });
    if (stopped) return status;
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
             std::ostream& out, std::ostream& err, ReaderHistory* history) {
  int status = 0;
  bool anyDoubtful = false;
  std::vector<RequestRow> rows;
  // For JSON, each item that is no row in its place: the error object of a failure, or
  // the line of a part skipped.
  struct Aside {
    std::size_t before;  // the number of rows read before it
    std::string json;
  };
  std::vector<Aside> asides;
  // Where the history failed, nothing is written: the rows would not say what it holds.
  std::optional<std::string> historyFailure;
  for (const std::string& path : files) {
    ReadInput(path, cipher, [&](const InputItem& item) {
      const std::string name = item.Name();
      if (item.kind == InputItem::skipped) {
        SayError(err, name + ": skipped, " + kSkippedText);
        asides.push_back({rows.size(), SkippedJson(path, item.origin)});
        return true;
      }
      std::string reason;
      std::string cause;
      bool ok = false;
      if (item.kind == InputItem::failed) {
        reason = item.failure.message;
      } else {
        try {
          auto tag = std::make_unique<MachineTag>();
          const RequestResult step = LoadBoundedRequest(Bytes(item), cipher, *tag, name);
          ok = step.has_value();
          if (ok) {
            RequestRow row;
            if (history) {
              auto recorded = RecordRead(*history, item, *tag, path);
              if (!recorded) {
                LiftHeapLimit();
                historyFailure = recorded.error();
                return false;
              }
              row.history = std::move(*recorded);
            }
            row.origin = path;
            row.inside = item.origin;
            row.tag = std::move(tag);
            row.doubtful = CheckRecord(*row.tag);
            row.notes = RecordNotes(*row.tag);
            anyDoubtful = anyDoubtful || !row.doubtful.empty();
            rows.push_back(std::move(row));
          } else {
            reason = step.error().message;
            cause = step.error().archiveCause;
          }
        } catch (...) {
          ok = false;
          reason = RaisedFailure(name).message;
        }
        LiftHeapLimit();
        if (!ok && HeapLimitRefused() && cause.empty()) reason = MemoryBoundReason(name);
      }
      if (ok) return true;
      status = 1;
      SayError(err, reason);
      asides.push_back({rows.size(), InputErrorJson(path, reason, cause, item.origin)});
      return true;
    });
    if (historyFailure) {
      SayError(err, *historyFailure);
      return 1;
    }
  }
  GroupRows(rows);
  errno = 0;
  if (options.output == DeskOutput::json) {
    std::size_t nextAside = 0;
    for (std::size_t i = 0; i <= rows.size(); ++i) {
      for (; nextAside < asides.size() && asides[nextAside].before == i; ++nextAside) out << asides[nextAside].json << '\n';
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
    // Asked last: it reads nothing a request holds.
    const Virtualization virtualization = Platform::Current().DescribeVirtualization();
    const RequestResult printed = PrintRecord(writer, tag, nullptr, true, out,
                                              {.missing = &missing,
                                               .adapter = adapter ? &*adapter : nullptr,
                                               .virtualization = &virtualization});
    if (printed) return 0;
    reason = printed.error().message;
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
      app.add_option("FILE", files, "Request files, saved mails (.eml), mailboxes or zip archives to read, each request found in them; - reads "
                       "standard input. A request file may hold at most 16 MiB")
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
                                    "cpu_serial, adapter, volume_serial, os, memory, doubtful, notes, history); default group")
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
  std::string historySpec;
  std::string historyMachine;
  std::string historyCustomer;
  bool historyExport = false;
  std::string historyImport;
  auto* historyOption =
      app.add_option("--history", historySpec,
                     "Record every request read in the request history DB and say of each whether its machine asked "
                     "before: a SQLite file, made on first use, or a postgresql:// connection string (postgresql:// "
                     "alone: the PG* variables)")
          ->type_name("DB");
  auto* historyMachineOption =
      app.add_option("--history-machine", historyMachine,
                     "With --history: print the history's request ID and every request of its machine")
          ->type_name("ID");
  auto* historyCustomerOption =
      app.add_option("--history-customer", historyCustomer,
                     "With --history: print the requests whose name or company is TEXT, ignoring case")
          ->type_name("TEXT");
  auto* historyExportOption =
      app.add_flag("--history-export", historyExport, "With --history: write the whole history as CSV");
  auto* historyImportOption =
      app.add_option("--history-import", historyImport,
                     "With --history: add the rows of FILE, a CSV that --history-export wrote")
          ->type_name("FILE");
  historyOption->excludes(machineOption)->excludes(compareOption);
  for (CLI::Option* query : {historyMachineOption, historyCustomerOption, historyExportOption, historyImportOption}) {
    query->needs(historyOption)->excludes(filesOption)->excludes(tableOption)->excludes(csvOption);
    query->excludes(groupOption)->excludes(checkOption);
  }
  historyMachineOption->excludes(historyCustomerOption)->excludes(historyExportOption)->excludes(historyImportOption);
  historyCustomerOption->excludes(historyExportOption)->excludes(historyImportOption);
  historyExportOption->excludes(historyImportOption)->excludes(jsonOption);
  historyImportOption->excludes(jsonOption);
  app.set_version_flag("--version", std::string(kProgram) + " " + talvenor::kVersionText);

  const CommandLine commandLine{
      kProgram,
      {"--key", "--compare", "--sort", "--filter", "--history", "--history-machine", "--history-customer",
       "--history-import"},
      {"--key", "--compare", "--sort", "--history", "--history-machine", "--history-import"},
      {"--key", "--json", "--check", "--machine", "--compare", "--table", "--csv", "--group", "--sort", "--filter",
       "--history", "--history-machine", "--history-customer", "--history-export", "--history-import", "--version",
       "--help", "-h"}};
  if (const int status = commandLine.Parse(app, argc, argv, out, err); status >= 0) return status;
  const bool historyQuery = *historyMachineOption || *historyCustomerOption || historyExport || *historyImportOption;
  if (!machine && files.empty() && compare.empty() && !historyQuery) {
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
  if (historyQuery) {
    HistoryQuery query;
    if (*historyMachineOption) {
      if (historyMachine.find_first_not_of("0123456789") != std::string::npos || historyMachine.size() > 18 ||
          historyMachine.find_first_not_of('0') == std::string::npos) {
        commandLine.Say(err, "--history-machine: " + historyMachine + " is no request number (1, 2, ...)");
        return 2;
      }
      query = {HistoryQuery::Kind::machine, historyMachine};
    } else if (*historyCustomerOption) {
      query = {HistoryQuery::Kind::customer, historyCustomer};
    } else if (historyExport) {
      query = {HistoryQuery::Kind::exportCsv};
    } else {
      query = {HistoryQuery::Kind::importCsv, historyImport};
    }
    const int status = RunHistoryQuery(historySpec, query, json, out, err, SayError);
    out.flush();
    if (status == 0 && !out) {
      SayError(err, WriteErrorReason());
      return 1;
    }
    return status;
  }

  const RequestKeyResult<RequestKey> key = *keyOption ? RequestKey::Load(PathFromProgramText(keyFile)) : RequestKey::Load();
  if (!key) {
    SayError(err, KeyFailureText(key.error()));
    return 2;
  }
  ArchiveCryptic cipher(*key);
  std::unique_ptr<ReaderHistory> history;
  if (*historyOption) {
    auto opened = OpenReaderHistory(historySpec);
    if (!opened) {
      SayError(err, opened.error());
      return 1;
    }
    history = std::move(*opened);
  }
  if (!compare.empty()) {
    // Each request within the bound of its own size, the one read first held meanwhile;
    // a side is one request, the only one its input holds.
    auto read = [&](const std::string& path, MachineTag& tag) -> RequestResult {
      RequestResult loaded = Fail(RequestError{RequestName(path) + " holds no request"});
      bool found = false;
      ReadInput(path, cipher, [&](const InputItem& item) {
        if (item.kind == InputItem::skipped) return true;
        if (item.kind == InputItem::failed) {
          loaded = Fail(item.failure);
          return false;
        }
        if (found) {
          loaded = Fail(RequestError{RequestName(path) + " holds more than one request; --compare takes one on each side"});
          return false;
        }
        found = true;
        loaded = LoadBoundedRequest(Bytes(item), cipher, tag, item.Name());
        LiftHeapLimit();
        return loaded.has_value();
      });
      LiftHeapLimit();
      return loaded;
    };
    return RunCompare(read, compare[0], compare[1], writer, out, err);
  }
  if (table || csv || group) {
    const DeskOptions options{table ? DeskOutput::table : csv ? DeskOutput::csv : DeskOutput::json, sort,
                              DecodeFileName(filter)};
    return ReadDesk(cipher, files, options, out, err, history.get());
  }
  return ReadFiles(cipher, files, check ? nullptr : &writer, out, err, history.get());
}

int ReaderMain(int argc, const char* const* argv) {
  return RunConsoleProgram(kProgram, [&] { return RunReader(argc, argv, std::cout, std::cerr); });
}
