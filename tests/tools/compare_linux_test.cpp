#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "archive/archive_cryptic.h"
#include "archive/request_key.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/compare_pairs.h"
#include "tests/tools/request_tool_support.h"
#include "tools/compare.h"
#include "tools/request_reader.h"

namespace {

using testsupport::ComparePairs;
using testsupport::FillRecord;

struct ReaderRun {
  int status;
  std::string out;
  std::string err;
};

ReaderRun Reader(std::vector<std::string> args) {
  args.insert(args.begin(), "talvenor-read");
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::ostringstream out, err;
  const int status = RunReader(static_cast<int>(argv.size()), argv.data(), out, err);
  return {status, out.str(), err.str()};
}

std::string Write(const testsupport::TempFolder& folder, const std::string& name, const testsupport::RecordItems& items) {
  MachineTag tag;
  FillRecord(tag, items);
  ArchiveCryptic writer{DefaultRequestKeyPath().value()};
  writer.m_strPathName = folder.Path(name);
  writer.m_pObject = &tag;
  EXPECT_EQ(writer.Store(), 1);
  return (folder.path() / name).string();
}

// The last line of a listing.
std::string LastLine(const std::string& text) {
  const std::string body = text.substr(0, text.size() - 1);
  return body.substr(body.rfind('\n') + 1);
}

TEST(CompareRecords, TableOfPairsGivesItsVerdictsAndStatuses) {
  for (const auto& pair : ComparePairs()) {
    SCOPED_TRACE(pair.what);
    MachineTag oldTag, newTag;
    FillRecord(oldTag, pair.oldItems);
    FillRecord(newTag, pair.newItems);
    const Comparison comparison = CompareRecords(oldTag, newTag);
    EXPECT_EQ(VerdictText(comparison), pair.verdict);
    EXPECT_EQ(VerdictStatus(comparison.verdict), pair.status);
  }
}

TEST(CompareRecords, MissingItemIsNamedBySideAndTheAvailableMemoryIsNotCompared) {
  testsupport::RecordItems oldItems, newItems;
  newItems.macFlag = 0;
  newItems.mac.clear();
  oldItems.volumeFlag = 0;
  newItems.memory = u"4.29 gigabytes Total Physical Memory, 0.10 gigabytes Avail. Physical Memory";
  MachineTag oldTag, newTag;
  FillRecord(oldTag, oldItems);
  FillRecord(newTag, newItems);
  const Comparison comparison = CompareRecords(oldTag, newTag);
  ASSERT_EQ(comparison.items.size(), 6u);
  EXPECT_STREQ(StateText(comparison.items[0].state), "not in OLD or NEW");
  EXPECT_STREQ(StateText(comparison.items[3].state), "same");
  EXPECT_EQ(comparison.items[3].oldText, u"4.29 gigabytes");
  EXPECT_STREQ(StateText(comparison.items[4].state), "not in NEW");
  EXPECT_STREQ(StateText(comparison.items[5].state), "not in OLD");
  EXPECT_EQ(VerdictText(comparison), "same machine");
}

TEST(CompareCommand, PairsAsFilesGiveTheVerdictLineStatusAndJson) {
  const testsupport::TempFolder folder("compare");
  std::string jsonLines;
  for (const auto& pair : ComparePairs()) {
    SCOPED_TRACE(pair.what);
    const std::string oldPath = Write(folder, std::string(pair.what) + "-old.qrx", pair.oldItems);
    const std::string newPath = Write(folder, std::string(pair.what) + "-new.qrx", pair.newItems);
    const ReaderRun text = Reader({"--compare", oldPath, newPath});
    EXPECT_EQ(text.status, pair.status);
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(LastLine(text.out), "verdict: " + pair.verdict);
    const ReaderRun json = Reader({"--compare", oldPath, newPath, "--json"});
    EXPECT_EQ(json.status, pair.status);
    const auto object = nlohmann::json::parse(json.out);
    EXPECT_EQ(object["verdict"], pair.verdict);
    EXPECT_EQ(object["status"], pair.status);
    EXPECT_EQ(object["old"]["file"], oldPath);
    EXPECT_EQ(object["new"]["name"], CString(pair.newItems.name.c_str()).ToUtf8());
    EXPECT_EQ(object["items"].size(), 6u);
    jsonLines += json.out;
  }
  // Every comparison holds to the shipped schema of the programs' JSON output.
  const auto lines = folder.path() / "comparisons.json";
  std::ofstream(lines, std::ios::binary) << jsonLines;
  const std::string command = std::string(TALVENOR_PYTHON) + " " + TALVENOR_JSON_CHECK + " " +
                              TALVENOR_JSON_SCHEMA + " '" + lines.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << jsonLines;
}

TEST(CompareCommand, ListingQuotesTextsAsTheRecordListingDoes) {
  const testsupport::TempFolder folder("compare");
  testsupport::RecordItems oldItems, newItems;
  newItems.mac = u"00-1A\n\u2028\x1b[31m";
  newItems.name = u"Ada \"Z\"";
  const ReaderRun run = Reader({"--compare", Write(folder, "a.qrx", oldItems), Write(folder, "b.qrx", newItems)});
  EXPECT_EQ(run.status, 4);
  EXPECT_NE(run.out.find("name (not compared): \"Ada Zem\u00f6ra\" -> \"Ada \\\"Z\\\"\"\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("adapter address: changed \"00-1A-2B-3C-4D-5E\" -> \"00-1A\\n\\u2028\\u001b[31m\"\n"),
            std::string::npos)
      << run.out;
}

TEST(CompareCommand, UnreadableFileGivesStatusOneAndBadUsageTwo) {
  const testsupport::TempFolder folder("compare");
  const std::string good = Write(folder, "good.qrx", {});
  const std::string missing = (folder.path() / "missing.qrx").string();
  const ReaderRun text = Reader({"--compare", good, missing});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.out, "");
  EXPECT_EQ(text.err, "talvenor-read: " + missing + " cannot be opened: No such file or directory\n");
  const ReaderRun json = Reader({"--compare", missing, good, "--json"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(nlohmann::json::parse(json.out)["file"], missing);
  EXPECT_EQ(Reader({"--compare", good}).status, 2);
  EXPECT_EQ(Reader({"--compare", good, good, good}).status, 2);
  EXPECT_EQ(Reader({"--compare", good, good, "--machine"}).status, 2);
}

// Requests as talvenor-request writes them: on this machine, twice, and on a scripted
// second machine.
TEST(CompareCommand, RequestsWrittenHereAndOnAnotherMachine) {
  const testsupport::TempFolder folder("compare");
  const std::string here1 = (folder.path() / "here1.qrx").string();
  const std::string here2 = (folder.path() / "here2.qrx").string();
  const std::string other = (folder.path() / "other.qrx").string();
  ASSERT_EQ(testsupport::RunTool({"--name", "Ada", "--company", "Engines", "-q", "-o", here1}).status, 0);
  ASSERT_EQ(testsupport::RunTool({"--name", "Bea", "--company", "Looms", "-q", "-o", here2}).status, 0);
  {
    const testsupport::ScriptedMachine machine;
    ASSERT_EQ(testsupport::RunTool({"--name", "Ada", "--company", "Engines", "-q", "-o", other}).status, 0);
  }
  const ReaderRun same = Reader({"--compare", here1, here2});
  EXPECT_EQ(same.status, 0) << same.out;
  EXPECT_EQ(LastLine(same.out), "verdict: same machine");
  const ReaderRun different = Reader({"--compare", here1, other});
  EXPECT_EQ(different.status, 5) << different.out;
  EXPECT_EQ(LastLine(different.out), "verdict: different machine");
}

}  // namespace
