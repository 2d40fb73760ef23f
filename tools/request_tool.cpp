/*
 * Writes a licence key request file for this machine from the command line, without the request
 * dialog. RunRequestTool checks that every argument is UTF-8 and parses the options with CLI11
 * through CommandLine::Parse. It refuses output choices that would clash on standard output, then
 * fills a Request and hands it to WriteRequest. WriteRequest loads the request key and collects
 * the machine's items into a MachineTag. It then either sends the encoded bytes to standard output
 * or stores them in a file, and reports the result as a message, as JSON or not at all.
 */
#include "tools/request_tool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "archive/archive_cryptic.h"
#include "archive/request_codec.h"
#include "archive/request_key.h"
#include "classlib/cfile.h"
#include "classlib/exceptions.h"
#include "classlib/file_name.h"
#include "classlib/file_system.h"
#include "classlib/messagebox.h"
#include "classlib/program_arguments.h"
#include "machine/machine_tag.h"
#include "reader/failure_text.h"
#include "reader/json_text.h"
#include "reader/record_checks.h"
#include "reader/record_output.h"
#include "request/request_command.h"
#include "request/request_output.h"
#include "talvenor_version.h"
#include "tools/command_line.h"
#include "tools/console_main.h"

namespace {

constexpr const char* kProgram = "talvenor-request";

// Every line on err goes through the reader's escaper (SayLine).
void Say(std::ostream& err, const std::string& text) { SayLine(err, kProgram, text); }

// A path of the writer's as bytes: a lone surrogate that stood for a byte is that
// byte again.
std::string PathBytes(const CString& path) { return EncodeFileName(path.str()); }

// The writer's own message box ("Could not open file.") becomes a line on err while
// a request is written.
class MessagesTo {
 public:
  // The lambda holds err by reference, so the handler must not outlive the stream. The previous
  // handler is restored when this object is destroyed, and copying is deleted so that the restore
  // happens exactly once.
  explicit MessagesTo(std::ostream& err)
      : m_previous(AfxSetMessageBoxHandler([&err](const CString& text, UINT, UINT) {
          Say(err, EncodeFileName(text.str()));
          return IDOK;
        })) {}
  ~MessagesTo() { AfxSetMessageBoxHandler(std::move(m_previous)); }
  MessagesTo(const MessagesTo&) = delete;
  MessagesTo& operator=(const MessagesTo&) = delete;

 private:
  MessageBoxHandler m_previous;
};

// An OS error of zero means the system gave no reason, so the exception's own text is used.
// Otherwise the path is turned back into bytes and the system's reason is added.
std::string OpenFailure(const CFileException& e) {
  if (e.m_lOsError == 0) return ExceptionText(e);
  return "cannot open " + PathBytes(e.m_strFileName) + " for writing: " + FileErrorText(e.m_lOsError);
}

enum class Report { message, quiet, json };

struct Request {
  CString name;
  CString company;
  // Empty here stands for the "-" given on the command line.
  CString output;  // empty: standard output
  // Null means the installed key. Otherwise it points at RunRequestTool's local string, which
  // outlives the WriteRequest call.
  const std::string* keyFile = nullptr;
  Report report = Report::message;
};

// The request itself, once the arguments are known to be good text.
int WriteRequest(const Request& request, std::ostream& out, std::ostream& err) {
  // Checked before the key is loaded, so an empty name or company gives 2 even when the key
  // setting is bad as well.
  if (IsRequiredDataMissing(request.name, request.company)) {
    Say(err, CString(kRequiredDataMissing).ToUtf8());
    return 2;
  }
  const RequestKeyResult<RequestKey> key =
      request.keyFile ? RequestKey::Load(PathFromProgramText(*request.keyFile))
                      : RequestKey::Load();
  if (!key) {
    Say(err, KeyFailureText(key.error()));
    return 2;
  }

  std::string failure;
  try {
    ArchiveCryptic writer(*key);
    // The handler stays in place until the try block is left, whether by return or by throw,
    // because the destructor restores it then.
    const MessagesTo messages(err);
    MachineTag tag;
    CollectRequest(tag, request.name, request.company);
    // Writing to standard output prints no report of any kind, because out already carries the
    // request's bytes.
    if (request.output.IsEmpty()) {
      WriteRequestToStandardOutput(EncodeRequest(tag, writer));
      return 0;
    }
    const CString path = CFile::FullPath(RequestOutputPath(request.output));
    // A failed store gives two lines: the dialog's general error, then the open failure with its
    // path and reason.
    if (const RequestWriteResult stored = StoreRequest(tag, path, writer); !stored) {
      Say(err, CString(kErrorWritingRequest).ToUtf8());
      Say(err, OpenFailure(stored.error().open));
      return 1;
    }
    if (request.report == Report::quiet) return 0;
    // Cleared before out is written, so that any errno present when out fails was set by these
    // writes.
    errno = 0;
    if (request.report == Report::json) {
      const std::string file = PathBytes(path);
      const std::vector<DoubtfulItem> doubtful = CheckRecord(tag);
      WriteRecordJson(out, tag, &file, nullptr, nullptr, &doubtful);
      out << '\n';
    } else {
      std::string shown;
      // The path is escaped in the terminal style, so that control characters in a file name do
      // not reach the screen raw.
      AppendJsonEscaped(shown, path.str(), JsonEscape::terminal);
      out << RequestWrittenMessage(CString::FromUtf8(shown)).ToUtf8() << '\n';
    }
    out.flush();
    // Errors on out show only in its state after the flush. A failure there gives 1 even though
    // the file itself was written.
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

// True when standard output is a terminal, which a request's bytes would garble.
bool StandardOutputIsTerminal() {
  const FileHandle out = StandardOutputFile();
  // When there is no standard output it counts as not a terminal, so "-o -" is not refused here.
  if (out == kNoFile) return false;
  const Result<FileKind> kind = FileSystem::Current().Kind(out);
  return kind && *kind == FileKind::terminal;
}

}  // namespace

// A lone byte 0xFF becomes U+FFFD and comes back as EF BF BD, so the comparison fails.
bool IsValidUtf8(std::string_view text) { return CString::FromUtf8(text).ToUtf8() == text; }

int RunRequestTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  // argv[0] is skipped. The check runs before CLI11 sees any argument.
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
               "button writes it. A value given after its option that is one of the options itself (--name "
               "--quiet) is refused; write --name=--quiet to mean the text.",
               kProgram};
  // The same options everywhere: on Windows CLI11 would also take "/name" for an
  // option, and so misread paths that start at the drive's root.
  app.allow_windows_style_options(false);
  // Unknown options are named by CommandLine::Parse, before a missing one.
  app.allow_extras(true);
  std::string name;
  std::string company;
  std::string output = "ZEMRequest.qrx";
  std::string keyFile;
  bool quiet = false;
  bool json = false;
  // The option pointers are kept so that, after parsing, the code can test whether each option was
  // given.
  auto* nameOption =
      app.add_option("--name", name, "The user's name, as the dialog's Name field takes it (required)")
          ->type_name("NAME");
  auto* companyOption =
      app.add_option("--company", company, "The user's company, as the dialog's Company field takes it (required)")
          ->type_name("COMPANY");
  app.add_option("-o,--output", output,
                 "Request file to write (default: ZEMRequest.qrx in the working folder); .qrx is added to a file "
                 "name without extension, and an existing file is replaced; - writes the request's bytes to "
                 "standard output, unless that is a terminal")
      ->type_name("PATH");
  auto* keyOption =
      app.add_option("--key", keyFile, "Request key setting to encipher with (default: the installed request.key)")
          ->type_name("FILE");
  auto* quietOption = app.add_flag("-q,--quiet", quiet, "Print nothing when the request was written");
  app.add_flag("--json", json,
               "Print one JSON object when the request was written: the path written and the record's items "
               "as talvenor-read --json shows them")
      ->excludes(quietOption);
  app.set_version_flag("--version", std::string(kProgram) + " " + talvenor::kVersionText);

  const CommandLine commandLine{
      kProgram,
      {"--name", "--company", "-o", "--output", "--key"},
      {"-o", "--output", "--key"},
      {"--name", "--company", "-o", "--output", "--key", "-q", "--quiet", "--json", "--version", "--help", "-h"}};
  // A status of zero or more (help, version or a usage error) ends the run. A negative status
  // means go on.
  if (const int status = commandLine.Parse(app, argc, argv, out, err); status >= 0) return status;
  // An option counts as given when it appeared. An empty value passes here and is left to
  // IsRequiredDataMissing.
  for (const CLI::Option* option : {nameOption, companyOption}) {
    if (!*option) {
      commandLine.Say(err, option->get_name() + " is required (see " + kProgram + " --help)");
      return 2;
    }
  }
  const bool toStandardOutput = output == "-";
  // The request's bytes and the JSON object would share out, so the two are refused together.
  if (toStandardOutput && json) {
    commandLine.Say(err, std::string("-o - writes the request itself to standard output, where --json would write "
                                     "too (see ") + kProgram + " --help)");
    return 2;
  }
  if (toStandardOutput && StandardOutputIsTerminal()) {
    commandLine.Say(err, "standard output is a terminal; -o - writes the request's bytes only to a file or a pipe");
    return 2;
  }
  Request request;
  request.name = CString::FromUtf8(name);
  request.company = CString::FromUtf8(company);
  request.output = toStandardOutput ? CString() : CString::FromUtf8(output);
  request.keyFile = *keyOption ? &keyFile : nullptr;
  // JSON wins over quiet, though the excludes rule already keeps the two apart.
  request.report = json ? Report::json : quiet ? Report::quiet : Report::message;
  return WriteRequest(request, out, err);
}

int RunRequestTool(int argc, const char16_t* const* argv, std::ostream& out, std::ostream& err) {
  ProgramArguments args(argc, argv);
  // Refused gives the offending argument. Otherwise the converted arguments live as long as args,
  // which covers the call below.
  if (args.Refused()) {
    Say(err, LoneSurrogateText(args.Refused(), "the request could not keep as typed"));
    return 2;
  }
  return RunRequestTool(args.argc(), args.argv(), out, err);
}

namespace {

// Both argument forms share one wrapper. The lambda runs inside RunConsoleProgram, so capturing
// argc and argv by reference is enough.
template <typename Char>
int Main(int argc, const Char* const* argv) {
  return RunConsoleProgram(kProgram, [&] { return RunRequestTool(argc, argv, std::cout, std::cerr); });
}

}  // namespace

int RequestToolMain(int argc, const char* const* argv) { return Main(argc, argv); }
int RequestToolMain(int argc, const char16_t* const* argv) { return Main(argc, argv); }
