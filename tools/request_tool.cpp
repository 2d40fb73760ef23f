#include "tools/request_tool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "archive/archive_cryptic.h"
#include "archive/request_key.h"
#include "classlib/cfile.h"
#include "classlib/exceptions.h"
#include "classlib/file_system.h"
#include "classlib/messagebox.h"
#include "classlib/program_arguments.h"
#include "machine/machine_tag.h"
#include "machine/request_command.h"
#include "tools/console_main.h"
#include "talvenor_version.h"

namespace {

constexpr const char* kProgram = "talvenor-request";

void Say(std::ostream& err, const std::string& text) {
  err << kProgram << ": " << text << '\n';
  err.flush();
}

std::string ExceptionText(const CException& e) {
  CString msg;
  return e.GetErrorMessage(msg) ? msg.ToUtf8() : std::string("unknown error");
}

// The writer's own message box ("Could not open file.") becomes a line on err while
// a request is written.
class MessagesTo {
 public:
  explicit MessagesTo(std::ostream& err)
      : m_previous(AfxSetMessageBoxHandler([&err](const CString& text, UINT, UINT) {
          Say(err, text.ToUtf8());
          return IDOK;
        })) {}
  ~MessagesTo() { AfxSetMessageBoxHandler(std::move(m_previous)); }
  MessagesTo(const MessagesTo&) = delete;
  MessagesTo& operator=(const MessagesTo&) = delete;

 private:
  MessageBoxHandler m_previous;
};

std::string OpenFailure(const CFileException& e) {
  if (e.m_lOsError == 0) return ExceptionText(e);
  return "cannot open " + e.m_strFileName.ToUtf8() + " for writing: " + FileErrorText(e.m_lOsError);
}

// The request itself, once the arguments are known to be good text.
int WriteRequest(const CString& name, const CString& company, const CString& output, const std::string* keyFile,
                 bool quiet, std::ostream& out, std::ostream& err) {
  if (IsRequiredDataMissing(name, company)) {
    Say(err, CString(kRequiredDataMissing).ToUtf8());
    return 2;
  }
  std::optional<RequestKey> key;
  try {
    key = RequestKey::Load(keyFile ? std::filesystem::path(CString::FromUtf8(*keyFile).str())
                                   : DefaultRequestKeyPath());
  } catch (const CException& e) {
    Say(err, ExceptionText(e));
    return 2;
  }

  std::string failure;
  try {
    ArchiveCryptic writer(*key);
    const MessagesTo messages(err);
    MachineTag tag;
    CollectRequest(tag, name, company);
    const CString path = CFile::FullPath(RequestOutputPath(output));
    CFileException openError;
    if (StoreRequest(tag, path, writer, &openError) == 0) {
      Say(err, CString(kErrorWritingRequest).ToUtf8());
      Say(err, OpenFailure(openError));
      return 1;
    }
    if (quiet) return 0;
    errno = 0;
    out << RequestWrittenMessage(path).ToUtf8() << '\n';
    out.flush();
    if (out) return 0;
    failure = WriteErrorReason();
  } catch (const CException& e) {
    failure = ExceptionText(e);
  } catch (const std::bad_alloc&) {
    failure = "out of memory";
  } catch (const std::exception& e) {
    failure = e.what();
  }
  Say(err, failure);
  return 1;
}

}  // namespace

bool IsValidUtf8(std::string_view text) { return CString::FromUtf8(text).ToUtf8() == text; }

CString RequestOutputPath(const CString& given) {
  const std::u16string name = std::filesystem::path(given.str()).filename().u16string();
  if (name.empty() || name.find(u'.') != std::u16string::npos) return given;
  return given + u".qrx";
}

int RunRequestTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  for (int i = 1; i < argc; ++i) {
    if (!IsValidUtf8(argv[i])) {
      Say(err, "argument " + std::to_string(i) +
                   " is not valid UTF-8; names, companies and paths are taken in UTF-8 only, so that they reach "
                   "the request as typed");
      return 2;
    }
  }

  CLI::App app{"Writes a licence key request file for this machine without the request dialog: the name and "
               "company given and this machine's items, enciphered with the request key, as the dialog's save "
               "button writes it.",
               kProgram};
  // The same options everywhere: on Windows CLI11 would also take "/name" for an
  // option, and so misread paths that start at the drive's root.
  app.allow_windows_style_options(false);
  std::string name;
  std::string company;
  std::string output = "ZEMRequest.qrx";
  std::string keyFile;
  bool quiet = false;
  app.add_option("--name", name, "The user's name, as the dialog's Name field takes it")
      ->type_name("NAME")
      ->required();
  app.add_option("--company", company, "The user's company, as the dialog's Company field takes it")
      ->type_name("COMPANY")
      ->required();
  app.add_option("-o,--output", output,
                 "Request file to write (default: ZEMRequest.qrx in the working folder); .qrx is added to a file "
                 "name without extension, and an existing file is replaced")
      ->type_name("PATH");
  auto* keyOption =
      app.add_option("--key", keyFile, "Request key setting to encipher with (default: the installed request.key)")
          ->type_name("FILE");
  app.add_flag("-q,--quiet", quiet, "Print nothing when the request was written");
  app.set_version_flag("--version", std::string(kProgram) + " " + talvenor::kVersionText);

  // CLI11 reads "--company=" as "--company" and would take the next argument for its
  // value; here it gives the empty value it spells, so that the check below sees it.
  std::vector<std::string> args;
  for (int i = argc - 1; i > 0; --i) {
    const std::string arg = argv[i];
    const bool emptyValue = arg.size() > 3 && arg.starts_with("--") && arg.find('=') == arg.size() - 1;
    if (emptyValue) args.emplace_back();
    args.push_back(emptyValue ? arg.substr(0, arg.size() - 1) : arg);
  }
  try {
    app.parse(std::move(args));
  } catch (const CLI::ParseError& e) {
    return app.exit(e, out, err) == 0 ? 0 : 2;
  }
  return WriteRequest(CString::FromUtf8(name), CString::FromUtf8(company), CString::FromUtf8(output),
                      *keyOption ? &keyFile : nullptr, quiet, out, err);
}

int RunRequestTool(int argc, const char16_t* const* argv, std::ostream& out, std::ostream& err) {
  ProgramArguments args(argc, argv);
  if (args.Refused()) {
    Say(err, LoneSurrogateText(args.Refused(), "the request could not keep as typed"));
    return 2;
  }
  return RunRequestTool(args.argc(), args.argv(), out, err);
}

namespace {

template <typename Char>
int Main(int argc, const Char* const* argv) {
  return RunConsoleProgram(kProgram, [&] { return RunRequestTool(argc, argv, std::cout, std::cerr); });
}

}  // namespace

int RequestToolMain(int argc, const char* const* argv) { return Main(argc, argv); }
int RequestToolMain(int argc, const char16_t* const* argv) { return Main(argc, argv); }
