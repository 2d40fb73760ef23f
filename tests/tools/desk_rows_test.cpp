// The reader's rows of many requests: grouping by machine, the table, the CSV, sort
// and filter, in-process and through the command line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "archive/archive_cryptic.h"
#include "archive/carchive.h"
#include "archive/request_codec.h"
#include "archive/request_key.h"
#include "classlib/cmemfile.h"
#include "classlib/file_name.h"
#include "intake/intake_base.h"
#include "reader/compare.h"
#include "reader/display_width.h"
#include "reader/record_output.h"
#include "reader/request_rows.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/compare_pairs.h"
#include "tools/request_reader.h"

using testsupport::FillRecord;
using testsupport::RecordItems;

namespace {

RequestRow Row(const RecordItems& items, const std::string& origin = "r.qrx") {
  RequestRow row;
  row.origin = origin;
  row.tag = std::make_unique<MachineTag>();
  FillRecord(*row.tag, items);
  return row;
}

std::vector<RequestRow> Rows(const std::vector<RecordItems>& records) {
  std::vector<RequestRow> rows;
  for (std::size_t i = 0; i < records.size(); ++i) rows.push_back(Row(records[i], "r" + std::to_string(i) + ".qrx"));
  return rows;
}

RecordItems With(void (*change)(RecordItems&)) {
  RecordItems items;
  change(items);
  return items;
}

std::vector<std::string> Lines(const std::string& text, const std::string& end = "\n") {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t next = text.find(end, at);
    lines.push_back(text.substr(at, next - at));
    at = next == std::string::npos ? text.size() : next + end.size();
  }
  return lines;
}

// A machine other than RecordItems' in each of its three anchors.
void OtherMachine(RecordItems& items) {
  items.processor = u"AMD Ryzen 7 5800X 8-Core Processor";
  items.mac = u"52-54-00-12-34-56";
  items.volume = u"1234567890";
}

struct GroupCase {
  const char* what;
  std::vector<RecordItems> records;
  std::vector<int> groups;
  std::vector<std::vector<std::string>> changed;  // per group
};

TEST(GroupRows, JoinsWhatTheCompareCallsOneMachineThroughChains) {
  const RecordItems base;
  // Shares the adapter with base, the volume with chainEnd: base and chainEnd share none.
  const RecordItems chainMiddle = With([](RecordItems& r) { r.volume = u"777"; });
  const RecordItems chainEnd = With([](RecordItems& r) {
    r.volume = u"777";
    r.mac = u"00-1A-2B-3C-4D-99";
  });
  const RecordItems newAdapter = With([](RecordItems& r) { r.mac = u"00-1A-2B-3C-4D-99"; });
  // A fresh installation: a new volume serial number and a newer system.
  const RecordItems reinstalled = With([](RecordItems& r) {
    r.volume = u"-42";
    r.os = u"Windows NT/2000, v10.0.22631";
  });
  const RecordItems other = With(OtherMachine);
  // Another machine cloned from the same disk image: only the volume is shared.
  const RecordItems clone = With([](RecordItems& r) {
    OtherMachine(r);
    r.volume = u"-1056969216";
  });
  // The same machine with its volume serial number left out.
  const RecordItems noVolume = With([](RecordItems& r) {
    r.volumeFlag = 0;
    r.volume.clear();
  });

  const std::vector<GroupCase> cases = {
      {"a chain of three sharing anchors pairwise", {base, chainMiddle, chainEnd}, {1, 1, 1},
       {{"adapter address", "volume serial number"}}},
      {"a changed adapter", {base, newAdapter}, {1, 1}, {{"adapter address"}}},
      {"a re-install", {base, reinstalled}, {1, 1}, {{"operating-system line", "volume serial number"}}},
      {"two different machines", {base, other}, {1, 2}, {{}, {}}},
      {"a shared volume alone is no machine", {base, clone}, {1, 2}, {{}, {}}},
      {"groups numbered as they first appear", {other, base, other, base}, {1, 2, 1, 2}, {{}, {}}},
      {"an item absent from one counts neither way", {base, noVolume}, {1, 1}, {{}}},
      {"the chain found whatever order", {chainEnd, base, chainMiddle}, {1, 1, 1},
       {{"adapter address", "volume serial number"}}},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<RequestRow> rows = Rows(c.records);
    GroupRows(rows);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].group, c.groups[i]) << "row " << i;
      EXPECT_EQ(rows[i].groupChanged, c.changed[static_cast<std::size_t>(c.groups[i]) - 1]) << "row " << i;
    }
  }
  // The chain joins what no single comparison would.
  MachineTag first, last;
  FillRecord(first, base);
  FillRecord(last, chainEnd);
  EXPECT_EQ(CompareRecords(first, last).verdict, Comparison::Verdict::different);
}

TEST(GroupRows, FindsAMachineAmongManyThatShareAValue) {
  // Twenty machines from one disk image share the volume; the twenty-first request is
  // the first machine again with a new adapter, found by its processor's serial.
  std::vector<RecordItems> records;
  for (int i = 0; i < 20; ++i) {
    RecordItems r;
    r.processor = u"Model " + std::u16string(1, static_cast<char16_t>(u'A' + i));
    r.mac = u"02-00-00-00-00-" + std::u16string(1, static_cast<char16_t>(u'A' + i)) + u"0";
    r.cpuFlag = 1;
    r.cpuSerial = u"1-2-" + std::u16string(1, static_cast<char16_t>(u'A' + i));
    records.push_back(r);
  }
  RecordItems again = records[0];
  again.mac = u"02-00-00-00-00-FF";
  records.push_back(again);
  std::vector<RequestRow> rows = Rows(records);
  GroupRows(rows);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(rows[static_cast<std::size_t>(i)].group, i + 1);
  EXPECT_EQ(rows[20].group, 1);
  EXPECT_EQ(rows[20].groupChanged, std::vector<std::string>{"adapter address"});
}

TEST(DisplayWidth, CountsTerminalCells) {
  const struct {
    const char* utf8;
    std::size_t width;
  } cases[] = {
      {"", 0},
      {"Ada", 3},
      {"Zem\xC3\xB6ra", 6},                          // o with diaeresis, one character
      {"Zemo\xCC\x88ra", 6},                         // o and a combining diaeresis
      {"\xE5\xB1\xB1\xE7\x94\xB0", 4},               // two CJK ideographs
      {"\xEA\xB9\x80", 2},                           // a Hangul syllable
      {"\xEF\xBC\xA1", 2},                           // fullwidth A
      {"\xF0\x9F\x98\x80", 2},                       // an emoji beyond U+FFFF
      {"a\xE2\x80\x8B" "b", 2},                      // a zero-width space between
      {"\xFF" "a", 2},                               // a byte outside UTF-8 counts one
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayWidth(c.utf8), c.width) << c.utf8;
}

TEST(WriteRowsTable, AlignsColumnsByDisplayWidthAndEscapesControls) {
  std::vector<RecordItems> records;
  for (const char16_t* name : {u"Zem\u00f6ra", u"Zeme\u0301", u"\u5c71\u7530\u592a\u90ce", u"ASCII"}) {
    RecordItems r;
    r.name = name;
    r.company = u"Co";
    records.push_back(r);
  }
  RecordItems awkward;
  awkward.name = u"Ann\x1b[31m\u202e";
  awkward.company = u"Co";
  records.push_back(awkward);
  std::vector<RequestRow> rows = Rows(records);
  GroupRows(rows);
  std::ostringstream out;
  WriteRowsTable(out, rows);
  const std::string text = out.str();
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  const std::vector<std::string> lines = Lines(text);
  ASSERT_EQ(lines.size(), 6u);  // the heading and five rows
  // The name column is as wide as "Ann\u001b[31m\u202e" (19 cells), then two spaces.
  const std::vector<std::string> names = {"name", "Zem\xC3\xB6ra", "Zeme\xCC\x81", "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E",
                                          "ASCII", "Ann\\u001b[31m\\u202e"};
  const std::vector<std::size_t> padding = {15 + 2, 13 + 2, 15 + 2, 11 + 2, 14 + 2, 0 + 2};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string cell = names[i] + std::string(padding[i], ' ') + (i ? "Co  " : "company");
    EXPECT_NE(lines[i].find(cell), std::string::npos) << lines[i];
  }
  // Every name cell starts in the same terminal column.
  const std::size_t column = DisplayWidth(lines[0].substr(0, lines[0].find("name")));
  for (std::size_t i = 1; i < names.size(); ++i) {
    EXPECT_EQ(DisplayWidth(lines[i].substr(0, lines[i].find(names[i]))), column) << lines[i];
  }
  // No line ends in padding.
  for (const std::string& line : lines) EXPECT_TRUE(line.empty() || line.back() != ' ') << line;
}

TEST(WriteRowsCsv, QuotesAsRfc4180AndNeutralisesFormulas) {
  const struct {
    std::u16string name;
    std::string field;
  } cases[] = {
      {u"Ada", "Ada"},
      {u"=1+2", "'=1+2"},
      {u"+49 30 1234", "'+49 30 1234"},
      {u"-5", "'-5"},
      {u"@SUM(A1:A9)", "'@SUM(A1:A9)"},
      {u"\tx", "'\\u0009x"},
      {u"\rx", "'\\u000dx"},
      {u"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {u"Smith, John", "\"Smith, John\""},
      {u"say \"hi\"", "\"say \"\"hi\"\"\""},
      {u"two\nlines", "two\\u000alines"},
      {u"a=b", "a=b"},
      {u" =1", " =1"},
      {u"Zem\u00f6ra \u5c71", "Zem\xC3\xB6ra \xE5\xB1\xB1"},
  };
  for (const auto& c : cases) {
    RecordItems r;
    r.name = c.name;
    std::vector<RequestRow> rows = Rows({r});
    GroupRows(rows);
    std::ostringstream out;
    WriteRowsCsv(out, rows);
    // The other cells derived by hand: the volume serial begins with '-', the system
    // line holds a comma.
    EXPECT_EQ(out.str(),
              "group,changed,origin,name,company,cpu_serial,adapter,volume_serial,os,memory,doubtful,notes\r\n"
              "1,,r0.qrx," + c.field + ",Talvenor Ltd.,,00-1A-2B-3C-4D-5E,'-1056969216,"
              "\"Windows NT/2000, v10.0.19045\",4.29 gigabytes,,\r\n");
  }
}

std::vector<std::string> Cells(const std::vector<RequestRow>& rows, Column column) {
  std::vector<std::string> cells;
  for (const RequestRow& row : rows) cells.push_back(CellText(row, column).ToUtf8());
  return cells;
}

TEST(SortRows, OrdersStablyByTheColumnItsKeyNames) {
  auto named = [](const char16_t* name, const char16_t* memory) {
    RecordItems r;
    r.name = name;
    r.memory = memory;
    return r;
  };
  std::vector<RequestRow> rows = Rows({named(u"b", u"4.29 gigabytes Total Physical Memory"),
                                       named(u"a", u"536.87 megabytes Total Physical Memory"),
                                       named(u"B", u"17.18 gigabytes Total Physical Memory"),
                                       named(u"a", u"1.07 gigabytes Total Physical Memory")});
  ASSERT_TRUE(ColumnByKey("name"));
  SortRows(rows, *ColumnByKey("name"));
  EXPECT_EQ(Cells(rows, Column::name), (std::vector<std::string>{"B", "a", "a", "b"}));
  EXPECT_EQ(Cells(rows, Column::origin), (std::vector<std::string>{"r2.qrx", "r1.qrx", "r3.qrx", "r0.qrx"}));
  SortRows(rows, *ColumnByKey("memory"));
  EXPECT_EQ(Cells(rows, Column::origin), (std::vector<std::string>{"r1.qrx", "r3.qrx", "r0.qrx", "r2.qrx"}));
  EXPECT_FALSE(ColumnByKey("Name"));
  EXPECT_FALSE(ColumnByKey("volume"));
  for (const ColumnInfo& info : kColumns) EXPECT_EQ(ColumnByKey(info.key), info.column) << info.key;
}

TEST(SortRows, KeepsGroupsTogetherByDefault) {
  std::vector<RequestRow> rows = Rows({RecordItems{}, With(OtherMachine), RecordItems{}, With(OtherMachine)});
  GroupRows(rows);
  SortRows(rows, Column::group);
  EXPECT_EQ(Cells(rows, Column::origin), (std::vector<std::string>{"r0.qrx", "r2.qrx", "r1.qrx", "r3.qrx"}));
}

TEST(FilterRows, KeepsRowsWithACellHoldingTheTextInAnyCase) {
  auto person = [](const char16_t* name, const char16_t* company) {
    RecordItems r;
    r.name = name;
    r.company = company;
    return r;
  };
  const std::vector<RecordItems> records = {person(u"Ada Zem\u00f6ra", u"Talvenor Ltd."),
                                            person(u"\u0417\u0435\u043c\u043b\u044f", u"Acme"),
                                            person(u"\u0141ukasz", u"Kino \u0141\u00f3d\u017a")};
  const struct {
    std::u16string text;
    std::vector<std::string> kept;
  } cases[] = {
      {u"", {"r0.qrx", "r1.qrx", "r2.qrx"}},
      {u"ZEM\u00d6RA", {"r0.qrx"}},
      {u"\u0437\u0415\u041c", {"r1.qrx"}},           // Cyrillic in mixed case
      {u"\u0142\u00d3D\u0179", {"r2.qrx"}},          // Latin Extended-A: the company
      {u"acme", {"r1.qrx"}},
      {u"r2.QRX", {"r2.qrx"}},                       // the origin is a cell too
      {u"00-1a-2b", {"r0.qrx", "r1.qrx", "r2.qrx"}},
      {u"nobody", {}},
  };
  for (const auto& c : cases) {
    std::vector<RequestRow> rows = Rows(records);
    FilterRows(rows, CString(c.text.c_str()));
    EXPECT_EQ(Cells(rows, Column::origin), c.kept) << CString(c.text.c_str()).ToUtf8();
  }
}

// Through the command line: request files written with the request tool's cipher.
class DeskCommandLine : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const RecordItems& items) {
    MachineTag tag;
    FillRecord(tag, items);
    CMemFile memory;
    CArchive ar(&memory, CArchive::store);
    tag.Serialize(ar);
    ar.Close();
    ArchiveCryptic cipher(RequestKey::Load().value());
    const std::vector<BYTE> bytes = Encipher({memory.Data(), memory.DataSize()}, cipher);
    return m_dir.Write(name, std::string(bytes.begin(), bytes.end())).string();
  }
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), "talvenor-read");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    m_out.str("");
    m_err.str("");
    return RunReader(static_cast<int>(argv.size()), argv.data(), m_out, m_err);
  }
  testsupport::TempFolder m_dir{"desk"};
  std::ostringstream m_out;
  std::ostringstream m_err;
};

TEST_F(DeskCommandLine, GroupsTheFilesItReadsAndReportsTheOthers) {
  const std::string first = Write("first.qrx", RecordItems{});
  const std::string other = Write("other.qrx", With(OtherMachine));
  const std::string broken = m_dir.Write("broken.qrx", "no request").string();
  const std::string again = Write("again.qrx", With([](RecordItems& r) { r.mac = u"00-1A-2B-3C-4D-99"; }));
  const std::vector<std::string> files = {first, other, broken, again};

  std::vector<std::string> args = {"--csv"};
  args.insert(args.end(), files.begin(), files.end());
  EXPECT_EQ(Run(args), 1);
  EXPECT_EQ(Lines(m_err.str()).size(), 1u) << m_err.str();
  EXPECT_NE(m_err.str().find("broken.qrx: not a request file"), std::string::npos) << m_err.str();
  std::vector<std::string> csv = Lines(m_out.str(), "\r\n");
  ASSERT_EQ(csv.size(), 4u) << m_out.str();
  EXPECT_EQ(csv[1].rfind("1,adapter address," + first + ",", 0), 0u) << csv[1];
  EXPECT_EQ(csv[2].rfind("1,adapter address," + again + ",", 0), 0u) << csv[2];
  EXPECT_EQ(csv[3].rfind("2,," + other + ",", 0), 0u) << csv[3];

  args[0] = "--table";
  args.insert(args.begin() + 1, {"--filter", "4D-99"});
  EXPECT_EQ(Run(args), 1);
  const std::vector<std::string> table = Lines(m_out.str());
  ASSERT_EQ(table.size(), 2u) << m_out.str();
  EXPECT_EQ(table[1].rfind("1      adapter address  " + again, 0), 0u) << table[1];

  // --json --group: each file in its place, the error too, the members added last.
  args = {"--json", "--group"};
  args.insert(args.end(), files.begin(), files.end());
  EXPECT_EQ(Run(args), 1);
  const std::vector<std::string> grouped = Lines(m_out.str());
  ASSERT_EQ(grouped.size(), 4u) << m_out.str();
  args.erase(args.begin() + 1);
  EXPECT_EQ(Run(args), 1);
  std::vector<std::string> plain = Lines(m_out.str());
  ASSERT_EQ(plain.size(), 4u) << m_out.str();
  // The paths as JSON writes them: a Windows path's backslashes doubled.
  const auto json = [](std::string path) {
    for (std::size_t at = 0; (at = path.find('\\', at)) != std::string::npos; at += 2) path.insert(at, 1, '\\');
    return path;
  };
  // The other machine's adapter is under QEMU's prefix: notes in both forms, in the
  // plain record only because it has some.
  const std::string otherNotes =
      "\"notes\":[\"adapter address is locally administered (randomised or virtual)\","
      "\"adapter address belongs to QEMU/KVM's virtual adapters\"]";
  const std::size_t plainNotes = plain[1].find("," + otherNotes + "}");
  ASSERT_NE(plainNotes, std::string::npos) << plain[1];
  plain[1].erase(plainNotes, otherNotes.size() + 1);
  const std::string added[] = {
      ",\"origin\":\"" + json(first) + "\",\"group\":1,\"group_changed\":[\"adapter address\"],\"notes\":[]}",
      ",\"origin\":\"" + json(other) + "\",\"group\":2,\"group_changed\":[]," + otherNotes + "}",
      "",
      ",\"origin\":\"" + json(again) + "\",\"group\":1,\"group_changed\":[\"adapter address\"],\"notes\":[]}",
  };
  for (std::size_t i = 0; i < 4; ++i) {
    if (added[i].empty()) {
      EXPECT_EQ(grouped[i], plain[i]);
      continue;
    }
    EXPECT_EQ(grouped[i], plain[i].substr(0, plain[i].size() - 1) + added[i]);
  }
}

// Base64 as a mailer writes an attachment: 76 characters a line.
std::string Base64(const std::string& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string flat;
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - at);
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < 3; ++i) group = group << 8 | (i < n ? static_cast<unsigned char>(bytes[at + i]) : 0u);
    for (std::size_t i = 0; i < 4; ++i) flat += i <= n ? digits[(group >> (18 - 6 * i)) & 63] : '=';
  }
  std::string wrapped;
  for (std::size_t at = 0; at < flat.size(); at += 76) wrapped += flat.substr(at, 76) + "\n";
  return wrapped;
}

// Saved mail is read where the build reads mail, and refused as a whole with the
// intake's words where it does not (Windows, the page); a request file beside it reads
// as always.
TEST_F(DeskCommandLine, SavedMailIsReadOrRefusedWithTheReason) {
  const std::string file = Write("r.qrx", RecordItems{});
  std::ifstream in(file, std::ios::binary);
  const std::string request((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string mail =
      m_dir
          .Write("desk.eml", "From: ada@example.org\nSubject: request\nMIME-Version: 1.0\n"
                             "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\nhi\n--b\n"
                             "Content-Type: application/octet-stream; name=ZEMRequest.qrx\n"
                             "Content-Transfer-Encoding: base64\n\n" +
                                 Base64(request) + "--b--\n")
          .string();
  const int status = Run({mail, file});
  const std::string listing = m_out.str();
  const std::string second = "\nfile: " + QuoteText(DecodeFileName(file)) + "\n";
  if (MailInputAvailable()) {
    EXPECT_EQ(status, 0) << m_err.str();
    EXPECT_EQ(m_err.str(), "");
    EXPECT_NE(listing.find("origin: \"ZEMRequest.qrx\"\nfrom: \"ada@example.org\"\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find(second), std::string::npos) << listing;
  } else {
    EXPECT_EQ(status, 1);
    EXPECT_EQ(m_err.str(), "talvenor-read: " + mail + ": mail input is not available in this build\n");
    EXPECT_EQ(listing.rfind("file: " + QuoteText(DecodeFileName(file)) + "\n", 0), 0u) << listing;
  }
}

TEST_F(DeskCommandLine, RefusesSortAndFilterItCannotApply) {
  const std::string file = Write("r.qrx", RecordItems{});
  const struct {
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {{"--sort", "nonsense", "--table", file}, "no column is called nonsense"},
      {{"--sort", "name", file}, "--sort needs --table or --csv"},
      {{"--filter", "x", "--json", file}, "--filter needs --table or --csv"},
      {{"--table", "--csv", file}, "excludes"},
      {{"--group", file}, "requires --json"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.args), 2) << c.said;
    EXPECT_NE(m_err.str().find(c.said), std::string::npos) << m_err.str();
    EXPECT_EQ(m_out.str(), "");
  }
  EXPECT_EQ(Run({"--sort", "name", "--table", file}), 0) << m_err.str();
}

}  // namespace
