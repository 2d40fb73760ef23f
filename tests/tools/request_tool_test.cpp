// talvenor-request run in-process on a scripted machine: its exit codes and messages,
// the file it writes as the reader reads it, and texts beyond Latin letters.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "archive/request_key.h"
#include "classlib/cfile.h"
#include "classlib/file_system.h"
#include "machine/machine_tag.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/scoped_seams.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/request_tool_support.h"
#include "tools/request_reader.h"
#include "reader/json_text.h"
#include "request/request_output.h"
#include "tools/request_tool.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

class RequestTool : public ::testing::Test {
 protected:
  ScriptedMachine machine;
  TempFolder temp{"request-tool"};
};

TEST_F(RequestTool, WritesTheRequestAndPrintsTheFinalMessage) {
  const CString path = temp.Path("x.qrx");
  // An existing file is replaced, as the dialog's writer replaces it.
  temp.Write("x.qrx", "an older file");
  const Outcome run = RunTool({"--name", "Ada", "--company", "Engines", "-o", Utf8(path)});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, WrittenMessage(CFile::FullPath(path)));
  EXPECT_EQ(run.err, "");
  const auto tag = ReadRequest(temp.path() / "x.qrx");
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->m_strName, u"Ada");
  EXPECT_EQ(tag->m_strCompany, u"Engines");
  EXPECT_EQ(tag->m_nTagWord, 0);
  EXPECT_EQ(tag->m_bCpuSerial, 1);
  EXPECT_EQ(tag->m_strCpuSerial, u"2005419142-21862-0");
  EXPECT_EQ(tag->m_bMacAddress, 1);
  EXPECT_EQ(tag->m_strMacAddress, u"00-1A-2B-3C-4D-5E");
  EXPECT_EQ(tag->m_bVolumeSerial, 1);
  EXPECT_EQ(tag->m_strVolumeSerial, u"305419896");
  EXPECT_EQ(tag->m_bSystemInfo, 1);
  ASSERT_EQ(tag->m_astrSystemInfo.GetSize(), 3);
  EXPECT_EQ(tag->m_strProcessor, tag->m_astrSystemInfo[2]);
  EXPECT_EQ(temp.EntryCount(), 1u);  // no temporary file left beside it
}

TEST_F(RequestTool, ExitCodesAndMessages) {
  const std::string out = Utf8(temp.Path("r.qrx"));
  const std::string missingFolder = Utf8(temp.Path("none/r.qrx"));
  const fs::path badKey = temp.Write("bad.key", "zz\n");
  const std::string noKey = Utf8(temp.Path("none.key"));
  const auto keyProblem = [](const fs::path& key) {
    const auto loaded = RequestKey::Load(key);
    if (!loaded) return loaded.error().message;
    return std::string("(the key loaded)");
  };
  enum Match { kExactly, kStartsWith, kHolds };
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string err;
    bool written;
    Match match = kExactly;
  } const cases[] = {
      {"empty name", {"--name", "", "--company", "Engines", "-o", out}, 2, Said({"Required Data Is Missing."}), false},
      {"empty company", {"--name", "Ada", "--company=", "-o", out}, 2, Said({"Required Data Is Missing."}), false},
      {"both empty", {"--name=", "--company=", "-o", out}, 2, Said({"Required Data Is Missing."}), false},
      {"blanks count as filled", {"--name", " ", "--company", "  ", "-o", out, "--quiet"}, 0, "", true},
      {"quiet", {"--name", "Ada", "--company", "Engines", "-o", out, "-q"}, 0, "", true},
      {"no name at all", {"--company", "Engines", "-o", out}, 2, "--name is required", false, kHolds},
      {"unknown option", {"--name", "Ada", "--company", "Engines", "--force"}, 2, "--force", false, kHolds},
      {"missing folder",
       {"--name", "Ada", "--company", "Engines", "-o", missingFolder},
       1,
       Said({"Could not open file.", "Error writing SoftKey request file.",
             "cannot open " + Utf8(CFile::FullPath(CString::FromUtf8(missingFolder))) + " for writing: "}),
       false,
       kStartsWith},  // then the system's reason, in the system's words
      {"key setting missing",
       {"--name", "Ada", "--company", "Engines", "-o", out, "--key", noKey},
       2,
       Said({keyProblem(fs::path(CString::FromUtf8(noKey).str()))}),
       false},
      {"key setting malformed",
       {"--name", "Ada", "--company", "Engines", "-o", out, "--key", Utf8(temp.Path("bad.key"))},
       2,
       Said({keyProblem(badKey)}),
       false},
      {"argument not UTF-8",
       {"--name", "Ada", "--company", "Caf\xe9", "-o", out},
       2,
       Said({"argument 4 is not valid UTF-8; names, companies and paths are taken in UTF-8 only, so that they reach "
             "the request as typed"}),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(temp.path() / "r.qrx");
    const Outcome run = RunTool(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    switch (c.match) {
      case kExactly: EXPECT_EQ(run.err, c.err); break;
      case kStartsWith:
        // c.err ends with the line end that Said adds; the reason comes before it.
        EXPECT_EQ(run.err.substr(0, c.err.size() - 1), c.err.substr(0, c.err.size() - 1));
        EXPECT_GT(run.err.size(), c.err.size()) << run.err;
        break;
      case kHolds: EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err; break;
    }
    EXPECT_EQ(fs::exists(temp.path() / "r.qrx"), c.written);
    if (c.written) {
      const auto tag = ReadRequest(temp.path() / "r.qrx");
      ASSERT_TRUE(tag);
      EXPECT_EQ(tag->m_strName, CString::FromUtf8(c.args[1]));  // the blanks as they were given
      EXPECT_EQ(tag->m_strCompany, CString::FromUtf8(c.args[3]));
    }
  }
}

TEST_F(RequestTool, TheSystemsReasonForAFileThatCannotBeOpened) {
  FailingFileSystem files(FailingFileSystem::kCreateTemporary, 1, file_error::kAccessDenied);
  const ScopedFileSystem failing(&files);
  const CString path = temp.Path("r.qrx");
  const Outcome run = RunTool({"--name", "Ada", "--company", "Engines", "-o", Utf8(path)});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, Said({"Could not open file.", "Error writing SoftKey request file.",
                           "cannot open " + Utf8(CFile::FullPath(path)) + " for writing: " +
                               FileErrorText(file_error::kAccessDenied)}));
  EXPECT_EQ(temp.EntryCount(), 0u);
}

TEST_F(RequestTool, AFailedWriteGivesItsOwnTextAndLeavesNothing) {
  const CString path = temp.Path("r.qrx");
  const struct {
    FailingFileSystem::Call call;
    int error;
  } failures[] = {{FailingFileSystem::kWrite, file_error::kDiskFull}, {FailingFileSystem::kCommit, file_error::kIo}};
  for (const auto& f : failures) {
    FailingFileSystem files(f.call, 1, f.error);
    const ScopedFileSystem failing(&files);
    const Outcome run = RunTool({"--name", "Ada", "--company", "Engines", "-o", Utf8(path)});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    const CFileException expected(FileErrorCause(f.error), f.error, CFile::FullPath(path));
    CString text;
    ASSERT_TRUE(expected.GetErrorMessage(text));
    EXPECT_EQ(run.err, Said({Utf8(text)}));
    EXPECT_EQ(temp.EntryCount(), 0u);
  }
}

TEST_F(RequestTool, OutputDefaultsAndTheAddedExtension) {
  // ".qrx" goes after a file name without a dot, as the save dialog adds it.
  const struct {
    const char16_t* given;
    const char16_t* written;
  } names[] = {
      {u"ZEMRequest", u"ZEMRequest.qrx"}, {u"r.qrx", u"r.qrx"},   {u"r.txt", u"r.txt"},
      {u"a.b.c", u"a.b.c"},               {u".hidden", u".hidden"}, {u"dir.d/r", u"dir.d/r.qrx"},
      {u"out/", u"out/"},
  };
  for (const auto& n : names) EXPECT_EQ(RequestOutputPath(n.given), n.written) << CString(n.given).ToUtf8();

  const Outcome run = RunTool({"--name", "Ada", "--company", "Engines", "-o", Utf8(temp.Path("Ada"))});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, WrittenMessage(CFile::FullPath(temp.Path("Ada.qrx"))));
  EXPECT_TRUE(fs::exists(temp.path() / "Ada.qrx"));
  EXPECT_FALSE(fs::exists(temp.path() / "Ada"));
}

TEST_F(RequestTool, WithoutOutputItWritesZEMRequestInTheWorkingFolder) {
  const fs::path before = fs::current_path();
  fs::current_path(temp.path());
  const Outcome run = RunTool({"--name", "Ada", "--company", "Engines"});
  fs::current_path(before);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, WrittenMessage(CFile::FullPath(temp.Path("ZEMRequest.qrx"))));
  EXPECT_TRUE(ReadRequest(temp.path() / "ZEMRequest.qrx"));
}

TEST_F(RequestTool, NamesBeyondLatinLettersSurviveExactly) {
  const std::u16string name = u"Łukasz Żółć";
  const std::u16string company = u"山田太郎 \U0001F680";  // a pair outside the basic plane too
  const CString utf8Path = temp.Path("utf8.qrx");
  const CString widePath = temp.Path("wide-Żółć.qrx");
  const Outcome fromUtf8 = RunTool({"--name", Utf8(name), "--company", Utf8(company), "-o", Utf8(utf8Path)});
  const Outcome fromWide = RunToolWide({u"--name", name, u"--company", company, u"-o", widePath.str()});
  EXPECT_EQ(fromUtf8.status, 0) << fromUtf8.err;
  EXPECT_EQ(fromWide.status, 0) << fromWide.err;
  // The final message shows the path as the reader's escaper does: where the path
  // holds a control character (the Windows build's path here holds C1 ones), escaped.
  std::string shown;
  AppendJsonEscaped(shown, CFile::FullPath(widePath).str(), JsonEscape::terminal);
  EXPECT_EQ(fromWide.out, WrittenMessage(CString::FromUtf8(shown)));
  for (const CString& path : {utf8Path, widePath}) {
    const auto tag = ReadRequest(fs::path(path.str()));
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->m_strName.str(), name);
    EXPECT_EQ(tag->m_strCompany.str(), company);
  }

  // A lone surrogate cannot reach the request as typed: refused as a bad argument.
  const Outcome lone = RunToolWide({u"--name", u"Ann\xD800", u"--company", u"Engines", u"-o", temp.Path("lone.qrx").str()});
  EXPECT_EQ(lone.status, 2);
  EXPECT_EQ(lone.err, Said({"argument 2 is not valid UTF-16; it holds a lone surrogate, which the request could not "
                            "keep as typed"}));
  EXPECT_FALSE(fs::exists(temp.path() / "lone.qrx"));
}

TEST(Utf8Arguments, OnlyValidUtf8IsTaken) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"", true},
      {"Ada Lovelace", true},
      {"\xc5\x81ukasz \xc5\xbb\xc3\xb3\xc5\x82\xc4\x87", true},  // Łukasz Żółć
      {"\xe5\xb1\xb1\xe7\x94\xb0\xe5\xa4\xaa\xe9\x83\x8e", true},  // 山田太郎
      {"\xf0\x9f\x9a\x80", true},                                  // U+1F680
      {"\xef\xbf\xbd", true},                                      // U+FFFD itself
      {"Caf\xe9", false},                                          // Latin-1
      {"\xc3", false},                                             // cut short
      {"\xc0\x80", false},                                         // overlong zero
      {"\xed\xa0\x80", false},                                     // a surrogate, encoded
      {"\xf4\x90\x80\x80", false},                                 // beyond U+10FFFF
      {"\x80", false},                                             // a lone continuation byte
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
}

TEST_F(RequestTool, HelpAndVersion) {
  const Outcome help = RunTool({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--name", "--company", "--output", "--key", "--quiet", "ZEMRequest.qrx"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  const Outcome version = RunTool({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("talvenor-request ", 0), 0u) << version.out;
  EXPECT_EQ(temp.EntryCount(), 0u);
}

}  // namespace
