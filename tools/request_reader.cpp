#include "tools/request_reader.h"

#include <filesystem>
#include <memory>
#include <ostream>
#include <vector>

#include <CLI/CLI.hpp>

#include "archive/carchive.h"
#include "archive/request_key.h"
#include "classlib/exceptions.h"
#include "talvenor_version.h"
#include "tools/record_output.h"

namespace {

constexpr const char* kProgram = "talvenor-read";

std::string ExceptionText(const CException& e) {
  CString msg;
  return e.GetErrorMessage(msg) ? msg.ToUtf8() : std::string("unknown error");
}

}  // namespace

bool LoadRequest(ArchiveCryptic& cryptic, CMemFile& file, MachineTag& tag, const std::string& path,
                 std::string& reason) {
  try {
    cryptic.Crypt(&file, 0);
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    tag.Serialize(ar);
    // Closing puts the file position just behind the last byte the record used.
    ar.Close();
  } catch (const CArchiveException& e) {
    reason = CArchiveException::CauseMessage(e.m_cause, CString::FromUtf8(path)).ToUtf8();
    return false;
  } catch (const CException& e) {
    reason = path + " cannot be loaded: " + ExceptionText(e);
    return false;
  }
  const ULONGLONG left = file.GetLength() - file.GetPosition();
  if (left != 0) {
    reason = path + ": " + std::to_string(left) + (left == 1 ? " byte" : " bytes") +
             " left over after the request; not a request made with this key?";
    return false;
  }
  return true;
}

namespace {

void PrintRecord(const MachineTag& tag, const std::string* file, bool json, bool first, std::ostream& out) {
  if (json) {
    out << RecordJson(tag, file) << '\n';
  } else {
    if (!first) out << '\n';
    out << RecordListing(tag, file);
  }
  out.flush();
}

int ReadFiles(ArchiveCryptic& cryptic, const std::vector<std::string>& files, bool json, std::ostream& out,
              std::ostream& err) {
  int status = 0;
  bool first = true;
  for (const std::string& path : files) {
    std::string reason;
    bool ok = false;
    try {
      CMemFile file(1024);
      MachineTag tag;
      ok = ReadRequestFile(path, file, reason) && LoadRequest(cryptic, file, tag, path, reason);
      if (ok) {
        PrintRecord(tag, &path, json, first, out);
        first = false;
      }
    } catch (const CException& e) {
      reason = path + ": " + ExceptionText(e);
    } catch (const std::bad_alloc&) {
      reason = path + ": out of memory";
    }
    if (!ok) {
      status = 1;
      err << kProgram << ": " << reason << '\n';
      err.flush();
      if (json) out << ErrorJson(path, reason) << '\n' << std::flush;
    }
  }
  return status;
}

int DescribeMachine(bool json, std::ostream& out, std::ostream& err) {
  try {
    MachineTag wanted;
    wanted.m_bCpuSerial = 1;
    wanted.m_bSystemInfo = 1;
    wanted.m_bMacAddress = 1;
    wanted.m_bVolumeSerial = 1;
    MachineTag tag;
    tag.Collect(wanted);
    PrintRecord(tag, nullptr, json, true, out);
    return 0;
  } catch (const CException& e) {
    err << kProgram << ": this machine cannot be described: " << ExceptionText(e) << '\n';
  } catch (const std::bad_alloc&) {
    err << kProgram << ": this machine cannot be described: out of memory\n";
  }
  return 1;
}

}  // namespace

int RunReader(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app{"Deciphers request files with the request key and prints the record each one holds.", kProgram};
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
  auto* filesOption = app.add_option("FILE", files, "Request files to read")->type_name("");
  machineOption->excludes(keyOption)->excludes(filesOption);
  app.set_version_flag("--version", std::string(kProgram) + " " + talvenor::kVersionText);

  try {
    app.parse(argc, argv);
    if (!machine && files.empty()) throw CLI::RequiredError("A request FILE or --machine");
  } catch (const CLI::ParseError& e) {
    return app.exit(e, out, err) == 0 ? 0 : 2;
  }

  if (machine) return DescribeMachine(json, out, err);

  std::unique_ptr<ArchiveCryptic> cryptic;
  try {
    cryptic = *keyOption ? std::make_unique<ArchiveCryptic>(std::filesystem::path(keyFile))
                         : std::make_unique<ArchiveCryptic>();
  } catch (const CException& e) {
    err << kProgram << ": " << ExceptionText(e) << '\n';
    return 2;
  }
  return ReadFiles(*cryptic, files, json, out, err);
}
