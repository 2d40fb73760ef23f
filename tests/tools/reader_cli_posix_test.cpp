// Runs the built talvenor-read on request files written with our own writer.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive_cryptic.h"
#include "archive/carchive.h"
#include "archive/request_codec.h"
#include "archive/request_key.h"
#include "classlib/cmemfile.h"
#include "classlib/posix/fileops_posix.h"
#include "classlib/small_file.h"
#include "machine/machine_tag.h"
#include "tests/support/bounded_run.h"
#include "tests/support/sample_records.h"
#include "tests/support/scoped_file_ops.h"
#include "tests/support/temp_folder.h"
#include "reader/request_file.h"
#include "reader/read_request.h"
#include "tools/request_reader.h"

namespace fs = std::filesystem;
using nlohmann::json;
using testsupport::FillSampleRecord;

namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void WriteBytes(const fs::path& path, const std::vector<BYTE>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<BYTE> Serialised(const MachineTag& tag) {
  CMemFile memory;
  CArchive ar(&memory, CArchive::store);
  const_cast<MachineTag&>(tag).Serialize(ar);
  ar.Close();
  return {memory.Data(), memory.Data() + memory.GetLength()};
}

// plain enciphered with the default key setting, as the reader deciphers it.
std::vector<BYTE> Enciphered(const std::vector<BYTE>& plain) {
  ArchiveCryptic cipher(RequestKey::Load().value());
  return Encipher(plain, cipher);
}

// The name of the sample record, as a JSON string, derived by hand.
const std::string kAwkwardNameJson = "\"Ann\\u0000B\\u001f\\ud800C\xF0\x9F\x98\x80\\udc00\\\"\\\\\\n\xC3\xA9\"";

// The filled record as the JSON reader sees it, the name left out.
json FilledJsonWithoutName(const std::string& file) {
  json record = json::parse(R"js({"tag_word": -7,
      "cpu_serial": {"flag": 2, "text": "2005419142-21862-0"},
      "system_info": {"flag": -1, "processor": "Original OEM Processor, P6 Family, Model 8, Stepping 6",
                      "lines": ["536.87 megabytes Total Physical Memory, 268.44 megabytes Avail. Physical Memory",
                                "Linux, v6.1.0 Debian GNU/Linux 12 (bookworm)",
                                "Original OEM Processor, P6 Family, Model 8, Stepping 6"]},
      "mac_address": {"flag": 0, "text": "00-1A-2B-3C-4D-5E"},
      "volume_serial": {"flag": 1, "text": "-1056969216"},
      "name": "",
      "company": "Zemora Caf\u00e9 Ltd",
      "doubtful": [{"item": "processor serial number flag", "reason": "a flag is 0 or 1, not 2"},
                   {"item": "system description flag", "reason": "a flag is 0 or 1, not -1"},
                   {"item": "adapter address", "reason": "its flag says absent, yet it holds a text"}]})js");
  record["file"] = file;
  return record;
}

// Parses a record line of the filled record: the name must appear exactly in its
// escaped form; the rest is compared as JSON.
json ParseFilledLine(const std::string& line) {
  const std::string name = "\"name\":" + kAwkwardNameJson;
  const auto at = line.find(name);
  EXPECT_NE(at, std::string::npos) << line;
  if (at == std::string::npos) return nullptr;
  std::string rest = line;
  rest.replace(at, name.size(), "\"name\":\"\"");
  return json::parse(rest);
}

std::string FilledListing(const std::string& file) {
  return "file: \"" + file + "\"\n" +
         "tag word: -7\n"
         "processor serial number flag: 2\n"
         "processor serial number: \"2005419142-21862-0\"\n"
         "system description flag: -1\n"
         "processor description: \"Original OEM Processor, P6 Family, Model 8, Stepping 6\"\n"
         "adapter address flag: 0\n"
         "adapter address: \"00-1A-2B-3C-4D-5E\"\n"
         "volume serial number flag: 1\n"
         "volume serial number: \"-1056969216\"\n"
         "name: " + kAwkwardNameJson + "\n" +
         "company: \"Zemora Caf\xC3\xA9 Ltd\"\n"
         "system description lines: 3\n"
         "system description line 1: \"536.87 megabytes Total Physical Memory, 268.44 megabytes Avail. Physical Memory\"\n"
         "system description line 2: \"Linux, v6.1.0 Debian GNU/Linux 12 (bookworm)\"\n"
         "system description line 3: \"Original OEM Processor, P6 Family, Model 8, Stepping 6\"\n"
         "doubtful processor serial number flag: \"a flag is 0 or 1, not 2\"\n"
         "doubtful system description flag: \"a flag is 0 or 1, not -1\"\n"
         "doubtful adapter address: \"its flag says absent, yet it holds a text\"\n";
}

class ReaderCli : public ::testing::Test {
 protected:

  // Runs the reader; stdout goes to outTo when given (and is then not read back),
  // stdin comes from inFrom when given, or else from a pipe fed with piped when that
  // is given. A reader still running after a minute is killed (status -1), so that a
  // read that never ends fails the test instead of holding it.
  Outcome Run(const std::vector<std::string>& args, const fs::path& exe = TALVENOR_READ_EXECUTABLE,
              const fs::path& cwd = {}, const fs::path& outTo = {}, const fs::path& inFrom = {},
              const std::string* piped = nullptr) {
    const fs::path outPath = outTo.empty() ? m_dir / ".stdout" : outTo, errPath = m_dir / ".stderr";
    std::vector<const char*> argv{exe.c_str()};
    for (const auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    if (piped) {
      // The reader may stop reading early; its going must not kill the test.
      std::signal(SIGPIPE, SIG_IGN);
      if (pipe(pipeEnds) != 0) ADD_FAILURE() << "pipe";
    }
    const pid_t pid = fork();
    if (pid == 0) {
      std::signal(SIGPIPE, SIG_DFL);
      if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
      const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
      if (!inFrom.empty()) {
        const int in = open(inFrom.c_str(), O_RDONLY | O_NOCTTY);
        if (in < 0 || dup2(in, 0) < 0) _exit(126);
      } else if (piped) {
        if (dup2(pipeEnds[0], 0) < 0) _exit(126);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
      }
      execv(argv[0], const_cast<char* const*>(argv.data()));
      _exit(127);
    }
    std::thread feeder;
    if (piped) {
      close(pipeEnds[0]);
      feeder = std::thread([&, in = pipeEnds[1]] {
        for (size_t done = 0; done < piped->size();) {
          const ssize_t n = write(in, piped->data() + done, piped->size() - done);
          if (n <= 0) break;
          done += static_cast<size_t>(n);
        }
        close(in);
      });
    }
    Outcome outcome;
    int status = 0;
    bool ended = false;
    for (int tenths = 0; pid > 0 && tenths < 600 && !ended; ++tenths) {
      const pid_t done = waitpid(pid, &status, WNOHANG);
      ended = done == pid;
      if (!ended) usleep(100 * 1000);
    }
    if (pid > 0 && !ended) {
      ADD_FAILURE() << "the reader did not end";
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    if (feeder.joinable()) feeder.join();
    if (ended && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    if (outTo.empty()) {
      outcome.out = ReadAll(outPath);
      fs::remove(outPath);
    }
    outcome.err = ReadAll(errPath);
    fs::remove(errPath);
    if (std::find(args.begin(), args.end(), "--json") != args.end()) m_json += outcome.out;
    return outcome;
  }

  // Every JSON line the reader printed in the test holds to the shipped schema.
  void TearDown() override {
    if (m_json.empty()) return;
    const fs::path lines = m_dir / ".json-lines";
    std::ofstream(lines, std::ios::binary) << m_json;
    const std::string command = std::string(TALVENOR_PYTHON) + " " + TALVENOR_JSON_CHECK + " " +
                                TALVENOR_JSON_SCHEMA + " '" + lines.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << "JSON output not as the schema says:\n" << m_json;
  }

  std::string WriteRequest(const char* name, const MachineTag& tag, const fs::path& key = {}) {
    const std::string path = (m_dir / name).string();
    ArchiveCryptic writer((key.empty() ? RequestKey::Load() : RequestKey::Load(key)).value());
    writer.m_strPathName = CString::FromUtf8(path);
    writer.m_pObject = const_cast<MachineTag*>(&tag);
    EXPECT_EQ(writer.Store(), 1);
    return path;
  }

  std::string WriteFilled(const char* name, const fs::path& key = {}) {
    MachineTag tag;
    FillSampleRecord(tag);
    return WriteRequest(name, tag, key);
  }

  // A key setting other than the default one: 394 bytes, one pair each, 16 to a line.
  fs::path WriteOtherKey() {
    const fs::path path = m_dir / "other.key";
    std::ofstream out(path);
    out << "# another key\n";
    for (int i = 0; i < 394; ++i) {
      char pair[3];
      std::snprintf(pair, sizeof pair, "%02x", (i * 37 + 11) & 0xFF);
      out << pair << (i % 16 == 15 ? "\n" : " ");
    }
    return path;
  }

  testsupport::TempFolder m_temp{"read-test"};
  const fs::path m_dir = m_temp.path();
  std::string m_json;
};

TEST_F(ReaderCli, RequestReadsBackAsTheRecordInBothForms) {
  const std::string first = WriteFilled("first.qrx");
  MachineTag plain;
  const std::string second = WriteRequest("default.qrx", plain);

  // Neither record is one the request tool writes: both are read, and doubted.
  const Outcome asJson = Run({"--json", first, second});
  EXPECT_EQ(asJson.status, 3) << asJson.err;
  EXPECT_EQ(asJson.err, "");
  const auto lines = Lines(asJson.out);
  ASSERT_EQ(lines.size(), 2u) << asJson.out;
  EXPECT_EQ(ParseFilledLine(lines[0]), FilledJsonWithoutName(first));
  EXPECT_EQ(json::parse(lines[1]), json::parse(R"({"file": ")" + second + R"(", "tag_word": 0,
      "cpu_serial": {"flag": 1, "text": ""}, "system_info": {"flag": 1, "processor": "", "lines": []},
      "mac_address": {"flag": 1, "text": ""}, "volume_serial": {"flag": 1, "text": ""},
      "name": "", "company": "", "doubtful": [
      {"item": "processor serial number", "reason": "not three signed decimal numbers joined by hyphens"},
      {"item": "system description lines", "reason": "the tool writes 3, not 0"},
      {"item": "processor description", "reason": "not the processor line"},
      {"item": "adapter address", "reason": "not six pairs of upper-case hexadecimal digits joined by hyphens"},
      {"item": "volume serial number", "reason": "not a nonzero signed decimal number of 32 bits"}]})"));

  const Outcome listing = Run({first});
  EXPECT_EQ(listing.status, 3) << listing.err;
  EXPECT_EQ(listing.err, "");
  EXPECT_EQ(listing.out, FilledListing(first));
}

// Each bad file is read before a good one: the bad one gives its reason on standard
// error (and an error object with --json), the good one is still printed.
TEST_F(ReaderCli, BadFileGivesItsReasonAndTheOthersStillPrint) {
  const std::string good = WriteFilled("good.qrx");
  MachineTag filled;
  FillSampleRecord(filled);
  const std::vector<BYTE> record = Serialised(filled);
  const std::vector<BYTE> defaults = Serialised(MachineTag());

  auto withTail = [](std::vector<BYTE> bytes, std::initializer_list<BYTE> tail) {
    bytes.insert(bytes.end(), tail);
    return bytes;
  };
  // Leading byte, tag word, processor serial flag, then the prefix of its text.
  auto prefixed = [](std::initializer_list<BYTE> prefix) {
    std::vector<BYTE> bytes{0x00, 0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFE, 0xFF};
    bytes.insert(bytes.end(), prefix);
    return bytes;
  };
  std::mt19937 random(20090404);
  std::vector<BYTE> noise(500);
  for (BYTE& b : noise) b = static_cast<BYTE>(random());

  struct Case {
    const char* name;
    enum { Enciphered, Raw, Folder, Dangling } kind;
    std::vector<BYTE> bytes;
    std::string reason;  // "%1" stands for the path
    // The JSON member "archive_error", "%1" for the path: none where empty, any text
    // naming the path where "*".
    std::string cause = {};
  };
  const std::string pastEnd = "An attempt was made to access %1 past its end.";
  const std::string notARequest = "%1: not a request file, or made with another request key";
  const std::string text = "Dear maker,\nplease send the key.\n";
  // The first 12 bytes of a request with no processor serial number, the flag given.
  auto start = [](BYTE flag) { return std::vector<BYTE>{0x00, 0, 0, 0, 0, flag, 0, 0, 0, 0xFF, 0xFE, 0xFF}; };
  const std::vector<Case> cases = {
      // Cut off: what is there begins as a request does.
      {"truncated.qrx", Case::Enciphered, std::vector<BYTE>(record.begin(), record.begin() + 40), pastEnd},
      {"one-short.qrx", Case::Enciphered, std::vector<BYTE>(record.begin(), record.end() - 1), pastEnd},
      {"first-byte.qrx", Case::Enciphered, {0x00}, pastEnd},
      {"start-flag-0.qrx", Case::Enciphered, start(0), pastEnd},
      {"start-flag-2.qrx", Case::Enciphered, start(2), pastEnd},  // doubtful, but a request's form
      // No request of this key: nothing at all, or a start no request has.
      {"empty.qrx", Case::Raw, {}, notARequest, pastEnd},
      {"text.qrx", Case::Raw, std::vector<BYTE>(text.begin(), text.end()), notARequest, "*"},
      {"noise.qrx", Case::Raw, noise, notARequest, "*"},
      {"leading-byte-1.qrx", Case::Enciphered, withTail({0x01}, {0, 0, 0, 0}), notARequest, pastEnd},
      {"left-over-lead-1.qrx", Case::Enciphered, [&] { auto b = withTail(record, {1, 2, 3}); b[0] = 0x01; return b; }(),
       notARequest, "%1: 3 bytes left over after the request; not a request made with this key?"},
      {"leftover.qrx", Case::Enciphered, withTail(record, {1, 2, 3}),
       "%1: 3 bytes left over after the request; not a request made with this key?"},
      {"one-left.qrx", Case::Enciphered, withTail(defaults, {0}),
       "%1: 1 byte left over after the request; not a request made with this key?"},
      // 16-bit text of 2,147,483,647 units claimed by the 64-bit prefix, none supplied
      {"huge-prefix.qrx", Case::Enciphered,
       prefixed({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}), pastEnd},
      {"too-long-prefix.qrx", Case::Enciphered,
       prefixed({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0, 0, 0, 0}),
       "An unknown error occurred while accessing %1."},
      // the default record with a line count of 0xFFFFFFFF, negative as a signed value
      {"negative-count.qrx", Case::Enciphered,
       withTail(std::vector<BYTE>(defaults.begin(), defaults.end() - 2), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
       "%1 cannot be loaded: Encountered an improper argument."},
      {"folder.qrx", Case::Folder, {}, "%1 is a folder, not a request file"},
      {"dangling.qrx", Case::Dangling, {}, "%1 cannot be opened: No such file or directory"},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = m_dir / c.name;
    switch (c.kind) {
      case Case::Enciphered: WriteBytes(path, Enciphered(c.bytes)); break;
      case Case::Raw: WriteBytes(path, c.bytes); break;
      case Case::Folder: fs::create_directory(path); break;
      case Case::Dangling: fs::create_symlink(m_dir / "nowhere", path); break;
    }
    auto named = [&](std::string said) {
      if (const auto at = said.find("%1"); at != std::string::npos) said.replace(at, 2, path.string());
      return said;
    };
    const std::string reason = named(c.reason);

    const Outcome asJson = Run({"--json", path.string(), good});
    EXPECT_EQ(asJson.status, 1);
    const auto lines = Lines(asJson.out);
    ASSERT_EQ(lines.size(), 2u) << asJson.out;
    const json error = json::parse(lines[0]);
    EXPECT_EQ(error.size(), c.cause.empty() ? 2u : 3u) << lines[0];
    EXPECT_EQ(error.at("file"), path.string());
    const std::string said = error.at("error");
    EXPECT_EQ(said, reason);
    if (c.cause == "*") {
      EXPECT_NE(error.at("archive_error").get<std::string>().find(path.string()), std::string::npos) << lines[0];
    } else if (!c.cause.empty()) {
      EXPECT_EQ(error.at("archive_error"), named(c.cause));
    }
    EXPECT_EQ(asJson.err, "talvenor-read: " + said + "\n");
    EXPECT_EQ(ParseFilledLine(lines[1]), FilledJsonWithoutName(good));

    const Outcome listing = Run({path.string(), good});
    EXPECT_EQ(listing.status, 1);
    EXPECT_EQ(listing.err, "talvenor-read: " + said + "\n");
    EXPECT_EQ(listing.out, FilledListing(good));
  }
}

TEST_F(ReaderCli, RequestIsReadOnlyWithTheKeyItWasMadeWith) {
  const fs::path otherKey = WriteOtherKey();
  const std::string mine = WriteFilled("default-key.qrx");
  const std::string theirs = WriteFilled("other-key.qrx", otherKey);

  const Outcome withDefault = Run({"--json", mine, theirs});
  EXPECT_EQ(withDefault.status, 1);
  auto lines = Lines(withDefault.out);
  ASSERT_EQ(lines.size(), 2u) << withDefault.out;
  EXPECT_EQ(ParseFilledLine(lines[0]), FilledJsonWithoutName(mine));
  EXPECT_EQ(json::parse(lines[1]).at("file"), theirs);
  EXPECT_EQ(json::parse(lines[1]).at("error"), theirs + ": not a request file, or made with another request key")
      << lines[1];
  EXPECT_TRUE(json::parse(lines[1]).contains("archive_error")) << lines[1];
  EXPECT_EQ(withDefault.err, "talvenor-read: " + theirs + ": not a request file, or made with another request key\n");

  const Outcome withOther = Run({"--key", otherKey.string(), "--json", mine, theirs});
  EXPECT_EQ(withOther.status, 1);
  lines = Lines(withOther.out);
  ASSERT_EQ(lines.size(), 2u) << withOther.out;
  EXPECT_TRUE(json::parse(lines[0]).contains("error")) << lines[0];
  EXPECT_EQ(ParseFilledLine(lines[1]), FilledJsonWithoutName(theirs));
  EXPECT_NE(withOther.err.find(mine), std::string::npos) << withOther.err;
  EXPECT_EQ(withOther.err.find(theirs), std::string::npos) << withOther.err;
}

TEST_F(ReaderCli, BadUsageGivesStatusTwo) {
  const std::string request = WriteFilled("r.qrx");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--json"},
      {"--bogus", request},
      {request, "--key"},
      {"--machine", request},
      {"--machine", "--key", "some.key"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const Outcome outcome = Run(args);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err, "");
  }

  const Outcome help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: talvenor-read"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("--key"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("--machine"), std::string::npos) << help.out;

  const Outcome version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "talvenor-read 2009.04.04\n");
}

// A key setting that cannot be used stops the reader before any file is read, with
// one line naming the setting and never its bytes.
TEST_F(ReaderCli, KeySettingProblemGivesStatusTwoNamingTheFile) {
  const std::string request = WriteFilled("r.qrx");
  std::string pairs;
  for (int i = 0; i < 393; ++i) pairs += (i % 2 ? "a7" : "3c");
  struct Case {
    const char* name;
    std::string text;  // empty: the setting is left missing
    std::string said;
  };
  const Case cases[] = {
      {"short.key", pairs, "393 bytes"},
      {"malformed.key", "zz\n", "malformed"},
      {"missing.key", "", "missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path key = m_dir / c.name;
    if (!c.text.empty()) std::ofstream(key) << c.text;
    const Outcome outcome = Run({"--key", key.string(), request});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(Lines(outcome.err).size(), 1u) << outcome.err;
    EXPECT_NE(outcome.err.find(key.string()), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find("3ca7"), std::string::npos) << outcome.err;
  }

  // The default setting is the one beside the executable.
  const fs::path bin = m_dir / "bin";
  fs::create_directory(bin);
  fs::copy_file(TALVENOR_READ_EXECUTABLE, bin / "talvenor-read");
  std::ofstream(bin / "request.key") << pairs;
  const Outcome outcome = Run({request}, bin / "talvenor-read");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, "");
  EXPECT_NE(outcome.err.find((bin / "request.key").string()), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("393 bytes"), std::string::npos) << outcome.err;
}

TEST_F(ReaderCli, MachineDescribesThisMachineAndWritesNothing) {
  const fs::path cwd = m_dir / "cwd";
  fs::create_directory(cwd);
  const Outcome outcome = Run({"--machine", "--json"}, TALVENOR_READ_EXECUTABLE, cwd);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_TRUE(fs::is_empty(cwd));
  const auto lines = Lines(outcome.out);
  ASSERT_EQ(lines.size(), 1u) << outcome.out;
  const json record = json::parse(lines[0]);

  EXPECT_TRUE(record.at("file").is_null());
  EXPECT_EQ(record.at("tag_word"), 0);
  EXPECT_EQ(record.at("name"), "");
  EXPECT_EQ(record.at("company"), "");
  const std::regex unit("(byte|bytes|kilobytes|megabytes|gigabytes)");
  const std::regex memory(R"(\d+\.\d\d (byte|bytes|kilobytes|megabytes|gigabytes) Total Physical Memory, )"
                          R"(\d+\.\d\d (byte|bytes|kilobytes|megabytes|gigabytes) Avail\. Physical Memory)");
  const std::regex system(R"(Linux, v\d+\.\d+\.\d+( .+)?)");
  const std::regex processor(R"((Original OEM|OverDrive|Dual|unknown) Processor, )"
                             R"((386|486|Pentium|P6|unknown) Family, Model \d+, Stepping \d+)");
  struct Item {
    const char* key;
    const char* text;
    std::regex shape;
  };
  const Item items[] = {
      {"cpu_serial", "text", std::regex(R"(-?\d+-\d+-0)")},
      {"system_info", "processor", processor},
      {"mac_address", "text", std::regex(R"(([0-9A-F]{2}-){5}[0-9A-F]{2})")},
      {"volume_serial", "text", std::regex(R"(-?[1-9]\d*)")},
  };
  for (const Item& item : items) {
    SCOPED_TRACE(item.key);
    const json& entry = record.at(item.key);
    const int flag = entry.at("flag");
    const std::string text = entry.at(item.text);
    EXPECT_TRUE(flag == 0 || flag == 1) << flag;
    if (flag) {
      EXPECT_TRUE(std::regex_match(text, item.shape)) << text;
    } else {
      EXPECT_EQ(text, "");
    }
  }
  const json& info = record.at("system_info");
  EXPECT_EQ(info.at("flag"), 1);
  ASSERT_EQ(info.at("lines").size(), 3u);
  EXPECT_TRUE(std::regex_match(info["lines"][0].get<std::string>(), memory)) << info["lines"][0];
  EXPECT_TRUE(std::regex_match(info["lines"][1].get<std::string>(), system)) << info["lines"][1];
  EXPECT_EQ(info["lines"][2], info["processor"]);

  // Each item this machine leaves out says why.
  const json& missing = record.at("missing");
  std::vector<std::string> left;
  for (const json& entry : missing) {
    left.push_back(entry.at("item"));
    EXPECT_FALSE(entry.at("reason").get<std::string>().empty()) << entry;
  }
  const std::pair<const char*, const char*> named[] = {
      {"cpu_serial", "processor serial"}, {"mac_address", "adapter address"}, {"volume_serial", "volume serial"}};
  for (const auto& [key, item] : named) {
    const bool absent = record.at(key).at("flag") == 0;
    EXPECT_EQ(std::count(left.begin(), left.end(), item), absent ? 1 : 0) << item;
  }

  // The adapter chosen, and one reason for each other link of this machine.
  const json& adapter = record.at("adapter");
  const size_t passed = adapter.at("passed_over").size();
  EXPECT_EQ(adapter.at("name").is_null(), record.at("mac_address").at("flag") == 0) << adapter;
  for (const json& entry : adapter.at("passed_over")) {
    EXPECT_FALSE(entry.at("name").get<std::string>().empty()) << entry;
    EXPECT_FALSE(entry.at("reason").get<std::string>().empty()) << entry;
  }

  const Outcome listing = Run({"--machine"}, TALVENOR_READ_EXECUTABLE, cwd);
  EXPECT_EQ(listing.status, 0) << listing.err;
  EXPECT_TRUE(fs::is_empty(cwd));
  const auto listed = Lines(listing.out);
  ASSERT_EQ(listed.size(), 17u + passed + missing.size()) << listing.out;
  EXPECT_EQ(listed[0], "file: (this machine)");
  EXPECT_EQ(listed[12], "system description lines: 3");
  if (adapter.at("name").is_null()) {
    EXPECT_EQ(listed[16], "adapter: (none)");
  } else {
    EXPECT_EQ(listed[16], "adapter: " + json(adapter.at("name").get<std::string>() + ", " +
                                             adapter.at("reason").get<std::string>()).dump());
  }
  for (size_t i = 0; i < passed; ++i) EXPECT_EQ(listed[17 + i].rfind("passed over: \"", 0), 0u) << listed[17 + i];
  for (size_t i = 0; i < missing.size(); ++i) {
    EXPECT_EQ(listed[17 + passed + i].rfind("missing " + missing[i].at("item").get<std::string>() + ": \"", 0), 0u)
        << listed[17 + passed + i];
  }
}

// Output that cannot be written is a failure, whether the flush after a record or
// the final close finds it.
TEST_F(ReaderCli, WriteErrorOnStandardOutputGivesStatusOne) {
  const std::string request = WriteFilled("r.qrx");
  const std::vector<std::vector<std::string>> cases = {{request}, {"--json", request}, {"--machine"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const Outcome outcome = Run(args, TALVENOR_READ_EXECUTABLE, {}, "/dev/full");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "talvenor-read: write error: No space left on device\n");
  }
}

TEST_F(ReaderCli, DashReadsStandardInputUnderTheSizeLimit) {
  const std::string request = WriteFilled("piped.qrx");
  const Outcome listing = Run({"-"}, TALVENOR_READ_EXECUTABLE, {}, {}, request);
  EXPECT_EQ(listing.status, 3) << listing.err;  // the sample record is doubtful
  EXPECT_EQ(listing.out, FilledListing("-"));

  // Nothing piped in: no request, rather than one cut off.
  const Outcome empty = Run({"--json", "-"}, TALVENOR_READ_EXECUTABLE, {}, {}, "/dev/null");
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err, "talvenor-read: standard input: not a request file, or made with another request key\n");
  EXPECT_EQ(json::parse(empty.out), json::parse(R"({"file":"-","error":"standard input: not a request file, or made )"
                                                R"(with another request key","archive_error":"An attempt was made )"
                                                R"(to access standard input past its end."})"));

  const Outcome endless = Run({"--json", "-"}, TALVENOR_READ_EXECUTABLE, {}, {}, "/dev/zero");
  EXPECT_EQ(endless.status, 1);
  EXPECT_EQ(endless.err, "talvenor-read: standard input is larger than 16 MiB, the most a request file may hold\n");
  EXPECT_EQ(json::parse(endless.out).at("file"), "-");
}

// A request streamed through a pipe is read up to exactly 16 MiB: the whole of it
// reaches the decoding, which counts what follows the record; one byte more is
// refused at the limit.
TEST_F(ReaderCli, PipedRequestIsReadUpToTheSizeLimitExactly) {
  const std::string request = ReadAll(WriteFilled("r.qrx"));
  constexpr size_t kLimit = 16u * 1024 * 1024;
  std::string exact = request;
  exact.resize(kLimit, '\0');
  const Outcome full = Run({"-"}, TALVENOR_READ_EXECUTABLE, {}, {}, {}, &exact);
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "talvenor-read: standard input: " + std::to_string(kLimit - request.size()) +
                          " bytes left over after the request; not a request made with this key?\n");

  const std::string over = exact + '\0';
  const Outcome more = Run({"-"}, TALVENOR_READ_EXECUTABLE, {}, {}, {}, &over);
  EXPECT_EQ(more.status, 1);
  EXPECT_EQ(more.err, "talvenor-read: standard input is larger than 16 MiB, the most a request file may hold\n");
  EXPECT_EQ(more.out, "");
}

// Devices are refused with one line and status 1, without waiting on them: by name
// every character device, a terminal among them; as standard input a terminal.
TEST_F(ReaderCli, DevicesAreRefusedWithoutWaiting) {
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const std::string pts = ptsname(terminal);
  struct Case {
    std::string file;
    fs::path in;
    std::string said;
  };
  const Case cases[] = {
      {pts, {}, pts + " is a device, not a request file"},
      {"-", pts, "standard input is a terminal, not a request file"},
      {"/dev/null", {}, "/dev/null is a device, not a request file"},
      {"/dev/zero", {}, "/dev/zero is a device, not a request file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    const Outcome outcome = Run({"--json", c.file}, TALVENOR_READ_EXECUTABLE, {}, {}, c.in);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "talvenor-read: " + c.said + "\n");
    EXPECT_EQ(outcome.out, nlohmann::ordered_json({{"file", c.file}, {"error", c.said}}).dump() + "\n");
  }
  close(terminal);
}

// A named pipe is no device: what its writer sends is read as the request.
TEST_F(ReaderCli, NamedPipeIsReadAsTheRequestItCarries) {
  const std::string request = ReadAll(WriteFilled("r.qrx"));
  const fs::path fifo = m_dir / "pipe.qrx";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    // Opens once the reader has opened its end, giving up after a minute.
    int fd = -1;
    for (int tenths = 0; tenths < 600 && fd < 0; ++tenths) {
      fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) usleep(100 * 1000);
    }
    if (fd < 0) return;
    fcntl(fd, F_SETFL, 0);
    for (size_t done = 0; done < request.size();) {
      const ssize_t n = write(fd, request.data() + done, request.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(fd);
  });
  const Outcome listing = Run({fifo.string()});
  writer.join();
  EXPECT_EQ(listing.status, 3) << listing.err;  // the sample record is doubtful
  EXPECT_EQ(listing.out, FilledListing(fifo.string()));
}

// A named pipe that nobody writes is refused after a bounded wait for its writer,
// not waited on for ever.
TEST_F(ReaderCli, ANamedPipeThatNobodyWritesIsRefusedInBoundedTime) {
  const fs::path fifo = m_dir / "pipe.qrx";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string reason = testsupport::RunWithin(30, [&] {
    CMemFile file;
    const RequestResult read = ReadRequestFile(fifo.string(), file);
    return read ? std::string("read") : read.error().message;
  });
  EXPECT_EQ(reason, fifo.string() + " cannot be opened: no program wrote to the FIFO within " +
                        std::to_string(kPipeWriterWaitMs / 1000) + " seconds");
}

// Names that are not UTF-8 stay apart in every output: each undecodable byte is
// shown as the escape \udcXX.
TEST_F(ReaderCli, NamesThatAreNotUtf8StayApart) {
  // The writer takes UTF-8 names only: each file is renamed to its bytes.
  const std::string ff = (m_dir / "r\xFF.qrx").string(), fe = (m_dir / "r\xFE.qrx").string();
  fs::rename(WriteFilled("ff.qrx"), ff);
  fs::rename(WriteFilled("fe.qrx"), fe);
  const std::string missing = (m_dir / "gone\xE9.qrx").string();
  const std::string dir = m_dir.string();

  const Outcome asJson = Run({"--json", ff, fe, missing});
  EXPECT_EQ(asJson.status, 1);
  const auto lines = Lines(asJson.out);
  ASSERT_EQ(lines.size(), 3u) << asJson.out;
  EXPECT_EQ(lines[0].rfind("{\"file\":\"" + dir + "/r\\udcff.qrx\",\"tag_word\":-7,", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("{\"file\":\"" + dir + "/r\\udcfe.qrx\",\"tag_word\":-7,", 0), 0u) << lines[1];
  const std::string said = dir + "/gone\\udce9.qrx cannot be opened: No such file or directory";
  EXPECT_EQ(lines[2], "{\"file\":\"" + dir + "/gone\\udce9.qrx\",\"error\":\"" + said + "\"}");
  EXPECT_EQ(asJson.err, "talvenor-read: " + said + "\n");

  const Outcome listing = Run({ff, fe});
  EXPECT_EQ(listing.status, 3) << listing.err;  // the sample record is doubtful
  const auto listed = Lines(listing.out);
  ASSERT_EQ(listed.size(), 39u) << listing.out;
  EXPECT_EQ(listed[0], "file: \"" + dir + "/r\\udcff.qrx\"");
  EXPECT_EQ(listed[20], "file: \"" + dir + "/r\\udcfe.qrx\"");
}

// The format has no checksum: a damaged request or one read with another key is told
// by its items. Each damage gives 3 where the record still loads and 1 where it does
// not; the good request gives 0. --check prints nothing but the reasons.
TEST_F(ReaderCli, DamagedRequestsAreFlaggedAndGoodOnesAreNot) {
  MachineTag good;
  testsupport::FillTypicalRecord(good);
  const std::vector<BYTE> plain = Serialised(good);
  // The offset of the first code unit of a text in the stored record.
  auto at = [&](const char16_t* text) {
    std::vector<BYTE> units;
    for (const char16_t* u = text; *u; ++u) units.insert(units.end(), {BYTE(*u & 0xFF), BYTE(*u >> 8)});
    const auto found = std::search(plain.begin(), plain.end(), units.begin(), units.end());
    EXPECT_NE(found, plain.end());
    return static_cast<size_t>(found - plain.begin());
  };
  struct Case {
    const char* what;
    size_t offset;
    BYTE bits;
  };
  const Case cases[] = {
      {"processor serial number flag", 5, 0x02},
      {"processor serial number", at(u"1574-2049-0") + 2, 0x80},
      {"processor serial number's length", at(u"1574-2049-0") - 1, 0x01},
      {"processor description", at(u"Original OEM") + 8, 0x80},
      {"adapter address", at(u"00-1A-2B-3C-4D-5E") + 4, 0x20},
      {"volume serial number", at(u"1215674398") + 1, 0x01},
      {"memory line", at(u"2.00 gigabytes"), 0x08},
      {"operating-system line", at(u"Windows NT/2000"), 0x80},
      {"the count of lines", plain.size() - 2 * 3 - (6 + 2 * 74) - (4 + 2 * 40) - (4 + 2 * 54) - 2, 0x01},
      {"the high byte of a unit", at(u"1215674398") + 3, 0x01},
  };
  ArchiveCryptic cipher(RequestKey::Load().value());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_LT(c.offset, plain.size());
    std::vector<BYTE> damaged = plain;
    damaged[c.offset] ^= c.bits;
    const fs::path path = m_dir / "damaged.qrx";
    WriteBytes(path, Enciphered(damaged));
    MachineTag loaded;
    const std::vector<BYTE> bytes = Enciphered(damaged);
    const bool loads = LoadRequest(bytes, cipher, loaded, path.string()).has_value();
    const Outcome outcome = Run({"--check", path.string()});
    EXPECT_EQ(outcome.status, loads ? 3 : 1) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find(loads ? ": doubtful " : path.string()), std::string::npos) << outcome.err;
  }

  const std::string request = WriteRequest("good.qrx", good);
  const Outcome checked = Run({"--check", request});
  EXPECT_EQ(checked.status, 0) << checked.err;
  EXPECT_EQ(checked.out + checked.err, "");
  const Outcome listed = Run({"--json", request});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(json::parse(listed.out).at("doubtful"), json::array());

  // The same request made with another key, and read with the installed one.
  const std::string theirs = WriteRequest("theirs.qrx", good, WriteOtherKey());
  const Outcome wrongKey = Run({"--check", theirs});
  EXPECT_TRUE(wrongKey.status == 1 || wrongKey.status == 3) << wrongKey.status;
  EXPECT_EQ(wrongKey.out, "");
  // A failed file outweighs a doubtful one.
  MachineTag sample;
  FillSampleRecord(sample);
  const Outcome mixed = Run({"--check", WriteRequest("sample.qrx", sample), (m_dir / "none.qrx").string()});
  EXPECT_EQ(mixed.status, 1);
  EXPECT_EQ(Lines(mixed.err).size(), 4u) << mixed.err;
}

// An archive's own message names a file that is not UTF-8 as the listing does, and a
// backslash in a name is escaped, so that "r\udcff.qrx" and the name with byte FF
// never read alike.
TEST_F(ReaderCli, ReasonsKeepTheBytesOfNamesApart) {
  const std::string ff = (m_dir / "r\xFF.qrx").string(), literal = (m_dir / "r\\udcff.qrx").string();
  WriteBytes(ff, {});
  WriteBytes(literal, {});
  const Outcome outcome = Run({"--json", ff, literal});
  EXPECT_EQ(outcome.status, 1);
  const std::string dir = m_dir.string();
  const std::string notARequest = ": not a request file, or made with another request key";
  EXPECT_EQ(outcome.err, "talvenor-read: " + dir + "/r\\udcff.qrx" + notARequest + "\n"
                         "talvenor-read: " + dir + "/r\\\\udcff.qrx" + notARequest + "\n");
  const auto lines = Lines(outcome.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("\"error\":\"" + dir + "/r\\udcff.qrx" + notARequest), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("\"error\":\"" + dir + "/r\\\\udcff.qrx" + notARequest), std::string::npos) << lines[1];
  // The archive's own words name the file alike.
  EXPECT_NE(lines[0].find("\"archive_error\":\"An attempt was made to access " + dir + "/r\\udcff.qrx past"),
            std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("\"archive_error\":\"An attempt was made to access " + dir + "/r\\\\udcff.qrx past"),
            std::string::npos) << lines[1];
}

// A name holding ESC and other control characters reaches standard error escaped;
// the JSON error object carries it exactly, as JSON escapes it itself.
TEST_F(ReaderCli, ControlCharactersInNamesAreEscapedOnStandardError) {
  const std::string name = (m_dir / "a\x1b]0;owned\x07\x1b[2Jb\x7f.qrx").string();
  const Outcome outcome = Run({"--json", name});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "talvenor-read: " + (m_dir / "a\\u001b]0;owned\\u0007\\u001b[2Jb\\u007f.qrx").string() +
                             " cannot be opened: No such file or directory\n");
  EXPECT_EQ(json::parse(outcome.out).at("file"), name);
}

}  // namespace

// A stream that refuses every byte, as a full device does.
namespace {
class RefusingBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(RunReader, FailingOutputStreamGivesWriteErrorAndStatusOne) {
  RefusingBuffer refusing;
  std::ostream out(&refusing);
  std::ostringstream err;
  const char* argv[] = {"talvenor-read", "--machine"};
  EXPECT_EQ(RunReader(2, argv, out, err), 1);
  EXPECT_EQ(err.str().rfind("talvenor-read: write error: ", 0), 0u) << err.str();
}

}  // namespace

namespace {

// The reader's files and the key setting go through the file operations like every
// CFile, so one fake reaches them all.
struct FailingReads : FileOps {
  ssize_t Read(int, void*, size_t) override {
    errno = EIO;
    return -1;
  }
};

TEST(FileSeam, ReachesTheRequestFileAndTheKeySetting) {
  testsupport::TempFolder temp("seam");
  const fs::path request = temp.Write("r.qrx", "abc");
  const fs::path key = temp.Write("k.key", "00");
  FailingReads ops;
  CMemFile file;
  std::string reason;
  std::string keyMessage;
  bool read = true;
  {
    const testsupport::ScopedFileOps failing(&ops);
    const RequestResult got = ReadRequestFile(request.string(), file);
    read = got.has_value();
    if (!got) reason = got.error().message;
    if (const auto loaded = LoadRequestKey(key); !loaded) keyMessage = loaded.error().message;
  }
  EXPECT_FALSE(read);
  EXPECT_EQ(reason, request.string() + " cannot be read: Input/output error");
  EXPECT_EQ(keyMessage, "request key setting " + key.string() + " cannot be read: Input/output error");
}

}  // namespace
