#include "tools/request_reader.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <vector>

#include <CLI/CLI.hpp>

#include "archive/carchive.h"
#include "archive/request_codec.h"
#include "archive/request_key.h"
#include "classlib/exceptions.h"
#include "classlib/platform.h"
#include "classlib/file_name.h"
#include "talvenor_version.h"
#include "tools/console_main.h"
#include "tools/heap_budget.h"
#include "tools/json_text.h"
#include "tools/record_output.h"
#include "tools/request_file.h"

namespace {

constexpr const char* kProgram = "talvenor-read";

std::string ExceptionText(const CException& e) {
  CString msg;
  return e.GetErrorMessage(msg) ? msg.ToUtf8() : std::string("unknown error");
}

}  // namespace

bool LoadRequest(std::span<const BYTE> bytes, ArchiveCryptic& cipher, MachineTag& tag, const std::string& path,
                 std::string& reason) {
  ULONGLONG left = 0;
  try {
    left = DecodeRequest(bytes, cipher, tag);
  } catch (const CArchiveException& e) {
    reason = CArchiveException::CauseMessage(e.m_cause, CString::FromUtf8(path)).ToUtf8();
    return false;
  } catch (const CException& e) {
    reason = path + " cannot be loaded: " + ExceptionText(e);
    return false;
  }
  if (left != 0) {
    reason = path + ": " + std::to_string(left) + (left == 1 ? " byte" : " bytes") +
             " left over after the request; not a request made with this key?";
    return false;
  }
  return true;
}

namespace {

// Standard error carries file names from outside: every control character goes as
// its JSON escape, so that no name can steer the terminal, and so does each byte that
// is not UTF-8 (DecodeFileName), so that no two names read alike.
std::string TerminalSafe(const std::string& text) {
  std::string out;
  AppendJsonEscaped(out, DecodeFileName(text).str(), JsonEscape::terminal);
  return out;
}

void SayError(std::ostream& err, const std::string& text) {
  err << kProgram << ": " << TerminalSafe(text) << '\n';
  err.flush();
}

// Writes the record and flushes it. Gives false with reason when out failed.
bool PrintRecord(const MachineTag& tag, const std::string* file, bool json, bool first, std::ostream& out,
                 std::string& reason, const std::vector<MissingItem>* missing = nullptr,
                 const AdapterChoice* adapter = nullptr) {
  errno = 0;
  if (json) {
    WriteRecordJson(out, tag, file, missing, adapter);
    out << '\n';
  } else {
    if (!first) out << '\n';
    WriteRecordListing(out, tag, file, missing, adapter);
  }
  out.flush();
  if (out) return true;
  reason = WriteErrorReason();
  return false;
}

// The heap a request may take beyond the file held in memory: with the reader's own
// fixed needs, its peak stays within 16 MiB plus four times the file's size.
std::size_t HeapAllowance(ULONGLONG fileBytes) { return 8 * 1024 * 1024 + 3 * static_cast<std::size_t>(fileBytes); }

int ReadFiles(ArchiveCryptic& cipher, const std::vector<std::string>& files, bool json, std::ostream& out,
              std::ostream& err) {
  int status = 0;
  bool first = true;
  for (const std::string& path : files) {
    const std::string name = RequestName(path);
    std::string reason;
    bool ok = false;
    bool writeError = false;
    bool printing = false;
    try {
      CMemFile file(1024);
      MachineTag tag;
      ok = ReadRequestFile(path, file, reason);
      if (ok) {
        LimitHeapGrowth(HeapAllowance(file.GetLength()));
        ok = LoadRequest(std::span<const BYTE>(file.Data(), file.DataSize()), cipher, tag, name, reason);
      }
      if (ok) {
        printing = true;
        ok = PrintRecord(tag, &path, json, first, out, reason);
        writeError = !ok;
        first = false;
      }
    } catch (const CException& e) {
      reason = name + ": " + ExceptionText(e);
    } catch (const std::bad_alloc&) {
      reason = name + ": out of memory";
    } catch (const std::exception& e) {
      reason = name + ": " + e.what();
    }
    LiftHeapLimit();
    if (!ok && HeapLimitRefused()) {
      reason = name + " cannot be read: holding and printing its record would take more memory than the reader "
                      "allows for a file of its size";
    }
    if (ok) continue;
    status = 1;
    SayError(err, reason);
    if (writeError) return status;
    if (json) {
      errno = 0;
      // A record cut off by the failure ends its line, so that the error stays a line of its own.
      if (printing) out << '\n';
      out << ErrorJson(path, reason) << '\n' << std::flush;
      if (!out) {
        SayError(err, WriteErrorReason());
        return status;
      }
    }
  }
  return status;
}

int DescribeMachine(bool json, std::ostream& out, std::ostream& err) {
  std::string reason;
  try {
    MachineTag wanted;
    wanted.m_bCpuSerial = 1;
    wanted.m_bSystemInfo = 1;
    wanted.m_bMacAddress = 1;
    wanted.m_bVolumeSerial = 1;
    MachineTag tag;
    tag.Collect(wanted);
    // Asked before ExplainMissingItems, which may ask for the adapter list again.
    const std::optional<AdapterChoice> adapter = Platform::Current().LastAdapterChoice();
    const std::vector<MissingItem> missing = ExplainMissingItems(tag);
    if (PrintRecord(tag, nullptr, json, true, out, reason, &missing, adapter ? &*adapter : nullptr)) return 0;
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
  std::string keyFile;
  bool json = false;
  bool machine = false;
  std::vector<std::string> files;
  auto* keyOption =
      app.add_option("--key", keyFile, "Request key setting to decipher with (default: the installed request.key)")
          ->type_name("FILE");
  app.add_flag("--json", json, "Print one JSON object per file, one per line");
  auto* machineOption =
      app.add_flag("--machine", machine, "Describe this machine as a request made here would; reads no file");
  auto* filesOption =
      app.add_option("FILE", files, "Request files to read; - reads standard input. A file may hold at most 16 MiB")
          ->type_name("");
  machineOption->excludes(keyOption)->excludes(filesOption);
  app.set_version_flag("--version", std::string(kProgram) + " " + talvenor::kVersionText);

  try {
    app.parse(argc, argv);
    if (!machine && files.empty()) throw CLI::RequiredError("A request FILE or --machine");
  } catch (const CLI::ParseError& e) {
    return app.exit(e, out, err) == 0 ? 0 : 2;
  }

  if (machine) return DescribeMachine(json, out, err);

  std::optional<RequestKey> key;
  try {
    key = RequestKey::Load(*keyOption ? std::filesystem::path(keyFile) : DefaultRequestKeyPath());
  } catch (const CException& e) {
    SayError(err, ExceptionText(e));
    return 2;
  }
  ArchiveCryptic cipher(*key);
  return ReadFiles(cipher, files, json, out, err);
}

int ReaderMain(int argc, const char* const* argv) {
  return RunConsoleProgram(kProgram, [&] { return RunReader(argc, argv, std::cout, std::cerr); });
}
