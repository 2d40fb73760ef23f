#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive_cryptic.h"
#include "archive/request_key.h"
#include "classlib/cstring.h"
#include "machine/machine_tag.h"
#include "tests/support/fake_platform.h"
#include "tests/support/scoped_seams.h"
#include "reader/read_request.h"
#include "tools/request_tool.h"

// What the tests of talvenor-request share: runs of it in-process, the reading of
// what it wrote with the reader's code, and a scripted machine.

namespace testsupport {

/// A run's exit status and what it printed.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

/// RunRequestTool with args after the program's name; Text is std::string (UTF-8)
/// or std::u16string (UTF-16, as wmain takes them).
template <typename Text>
Outcome RunToolWith(std::vector<Text> args, const Text& program) {
  args.insert(args.begin(), program);
  std::vector<const typename Text::value_type*> argv;
  for (const Text& arg : args) argv.push_back(arg.c_str());
  std::ostringstream out, err;
  Outcome outcome;
  outcome.status = RunRequestTool(static_cast<int>(argv.size()), argv.data(), out, err);
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

/// RunRequestTool with args after the program's name.
inline Outcome RunTool(std::vector<std::string> args) { return RunToolWith<std::string>(std::move(args), "talvenor-request"); }

/// The same with UTF-16 arguments, as wmain takes them.
inline Outcome RunToolWide(std::vector<std::u16string> args) {
  return RunToolWith<std::u16string>(std::move(args), u"talvenor-request");
}

/// "talvenor-request: " before each line, each line ended.
inline std::string Said(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "talvenor-request: " + line + "\n";
  return text;
}

inline std::string Utf8(const CString& text) { return text.ToUtf8(); }

inline std::string WrittenMessage(const CString& path) {
  return "License file: " + path.ToUtf8() +
         " written.\n\nE-mail this file to ZEM to obtain a SoftKey.\n\nWhen you receive the key, double-click the "
         "file and QZ will install it.\n";
}

/// The request at path as the reader loads it, with the key beside the test program;
/// null (and a failure) when it does not load.
inline std::unique_ptr<MachineTag> ReadRequest(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return nullptr;
  }
  const std::vector<BYTE> bytes{std::istreambuf_iterator<char>(in), {}};
  auto tag = std::make_unique<MachineTag>();
  static ArchiveCryptic cipher(RequestKey::Load().value());
  if (const RequestResult loaded = LoadRequest(bytes, cipher, *tag, path.string()); !loaded) {
    ADD_FAILURE() << loaded.error().message;
    return nullptr;
  }
  return tag;
}

/// Puts in force, for its lifetime, a machine that offers every item and answers
/// alike every time, memory included, so that two requests made on it hold the same
/// bytes: processor serial "2005419142-21862-0", adapter 00-1A-2B-3C-4D-5E, volume
/// serial 305419896, and Windows 6.1.7601 with 512 MB of memory, half of it free.
class ScriptedMachine {
 public:
  /// requests: how many times Collect may ask for the adapter list.
  explicit ScriptedMachine(int requests = 8) : m_scope(m_fake) {
    m_fake.SetSerialProcessor(0x00000686, 0x55667788, 0x11223344);
    for (int i = 0; i < requests; ++i) {
      m_fake.adapterAnswers.push_back(
          {ERROR_SUCCESS, 0, {FakePlatform::Adapter(6, {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e})}});
    }
    m_fake.memory.dwTotalPhys = 512u * 1024 * 1024;
    m_fake.memory.dwAvailPhys = 256u * 1024 * 1024;
    m_fake.version.dwMajorVersion = 6;
    m_fake.version.dwMinorVersion = 1;
    m_fake.version.dwBuildNumber = 7601;
    m_fake.version.dwPlatformId = 2;
  }
  FakePlatform& fake() { return m_fake; }

 private:
  FakePlatform m_fake;
  ScopedPlatform m_scope;
};

}  // namespace testsupport
