// talvenor-read on saved mail, mailboxes and zip archives as mailers and archivers
// write them: each request found, where it was found in every output, the parts
// skipped, a refusal in its place; the notes on adapter addresses; --machine's line
// on whether the machine is virtual.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "archive/archive_cryptic.h"
#include "archive/carchive.h"
#include "archive/request_codec.h"
#include "archive/request_key.h"
#include "classlib/cmemfile.h"
#include "machine/virtualization.h"
#include "tests/intake/zip_writer_linux.h"
#include "tests/support/fake_platform.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/compare_pairs.h"
#include "tools/request_reader.h"
// After the class library's headers: GLib makes TRUE and FALSE macros.
#include <glib.h>

using testsupport::FillRecord;
using testsupport::RecordItems;

namespace {

using Lines = std::vector<std::string>;

Lines Split(const std::string& text, const std::string& end = "\n") {
  Lines lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t next = text.find(end, at);
    lines.push_back(text.substr(at, next - at));
    at = next == std::string::npos ? text.size() : next + end.size();
  }
  return lines;
}

// A request's bytes as the request tool writes them, with the default key setting.
std::string RequestBytes(const RecordItems& items) {
  MachineTag tag;
  FillRecord(tag, items);
  CMemFile memory;
  CArchive ar(&memory, CArchive::store);
  tag.Serialize(ar);
  ar.Close();
  ArchiveCryptic cipher(RequestKey::Load().value());
  const std::vector<BYTE> bytes = Encipher({memory.Data(), memory.DataSize()}, cipher);
  return {bytes.begin(), bytes.end()};
}

RecordItems WithAdapter(const char16_t* mac) {
  RecordItems items;
  items.mac = mac;
  return items;
}

// Base64 in lines of 76, as mailers wrap it.
std::string Base64(const std::string& bytes) {
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  const std::string flat(encoded);
  g_free(encoded);
  std::string wrapped;
  for (std::size_t at = 0; at < flat.size(); at += 76) wrapped += flat.substr(at, 76) + "\n";
  return wrapped;
}

// Quoted-printable with soft line breaks ending in eol, every byte outside printable
// ASCII (and '=', and the space) escaped.
std::string QuotedPrintable(const std::string& bytes, const std::string& eol) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  std::size_t line = 0;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    std::string piece = u > 32 && u < 127 && u != '=' ? std::string(1, c) : std::string{'=', hex[u >> 4], hex[u & 15]};
    if (line + piece.size() > 75) {
      out += "=" + eol;
      line = 0;
    }
    out += piece;
    line += piece.size();
  }
  return out + eol;
}

// Thunderbird's layout: a text part, the request in base64 under an RFC 2231 name, and
// an invoice that is no request.
std::string MixedMail(const std::string& request) {
  return "From: Ada Zemora <ada@example.org>\n"
         "To: keys@example.com\n"
         "Subject: =?UTF-8?Q?Anfrage_f=C3=BCr_Zem=C3=B6ra?=\n"
         "Date: Tue, 15 Dec 2026 09:30:00 +0100\n"
         "Message-ID: <desk-1@example.org>\n"
         "MIME-Version: 1.0\n"
         "Content-Type: multipart/mixed; boundary=\"------------8u4N\"\n"
         "\n"
         "This is a multi-part message in MIME format.\n"
         "--------------8u4N\n"
         "Content-Type: text/plain; charset=UTF-8; format=flowed\n"
         "\n"
         "Here is the request.\n"
         "--------------8u4N\n"
         "Content-Type: application/octet-stream; name*=UTF-8''Zem%C3%B6ra%20request.qrx\n"
         "Content-Disposition: attachment; filename*=UTF-8''Zem%C3%B6ra%20request.qrx\n"
         "Content-Transfer-Encoding: base64\n"
         "\n" +
         Base64(request) +
         "--------------8u4N\n"
         "Content-Type: application/pdf; name=\"invoice.pdf\"\n"
         "Content-Disposition: attachment; filename=\"invoice.pdf\"\n"
         "Content-Transfer-Encoding: base64\n"
         "\n" +
         Base64("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n") +
         "--------------8u4N--\n";
}

// Outlook's forward as an attachment: the original message as message/rfc822, its
// request renamed .dat in quoted-printable under an RFC 2047 name.
std::string ForwardMail(const std::string& request) {
  const std::string original =
      "From: Cy Moreau <cy@example.net>\r\n"
      "Subject: licence\r\n"
      "Date: Mon, 14 Dec 2026 17:05:00 +0000\r\n"
      "Message-ID: <orig-7@example.net>\r\n"
      "MIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"_002_inner\"\r\n"
      "\r\n"
      "--_002_inner\r\n"
      "Content-Type: text/plain; charset=\"us-ascii\"\r\n"
      "\r\n"
      "see attached\r\n"
      "--_002_inner\r\n"
      "Content-Type: application/octet-stream; name=\"=?UTF-8?B?QW5mcmFnZSBaZW3DtnJhLmRhdA==?=\"\r\n"
      "Content-Disposition: attachment; filename=\"=?UTF-8?B?QW5mcmFnZSBaZW3DtnJhLmRhdA==?=\"\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\n"
      "\r\n" +
      QuotedPrintable(request, "\r\n") +
      "--_002_inner--\r\n";
  return "From: Bo Lind <bo@example.com>\r\n"
         "Subject: FW: licence\r\n"
         "Date: Tue, 15 Dec 2026 08:00:00 +0000\r\n"
         "Message-ID: <fw-2@example.com>\r\n"
         "MIME-Version: 1.0\r\n"
         "Content-Type: multipart/mixed; boundary=\"_004_outer\"\r\n"
         "\r\n"
         "--_004_outer\r\n"
         "Content-Type: text/plain; charset=\"us-ascii\"\r\n"
         "\r\n"
         "Forwarding the customer's request.\r\n"
         "--_004_outer\r\n"
         "Content-Type: message/rfc822\r\n"
         "Content-Disposition: attachment; filename=\"licence.eml\"\r\n"
         "\r\n" +
         original +
         "\r\n--_004_outer--\r\n";
}

// A plain message with the request in base64, for mailboxes and archives.
std::string SimpleMail(const std::string& from, const std::string& id, const std::string& request) {
  return "From: " + from + "\nSubject: request\nDate: Wed, 16 Dec 2026 10:00:00 +0000\nMessage-ID: <" + id +
         ">\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\nhi\n"
         "--b\nContent-Type: application/octet-stream; name=ZEMRequest.qrx\n"
         "Content-Transfer-Encoding: base64\n\n" +
         Base64(request) + "--b--\n";
}

std::string Mailbox(const std::vector<std::string>& messages) {
  std::string box;
  for (const std::string& message : messages) box += "From MAILER-DAEMON Wed Dec 16 10:00:00 2026\n" + message + "\n";
  return box;
}

class ReaderMail : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) { return m_dir.Write(name, bytes).string(); }

  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), "talvenor-read");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    m_out.str("");
    m_err.str("");
    const int status = RunReader(static_cast<int>(argv.size()), argv.data(), m_out, m_err);
    if (std::find(args.begin(), args.end(), "--json") != args.end()) m_json += m_out.str();
    return status;
  }

  // The listing of a request read from a file of its own, the file line left out.
  std::string PlainListing(const std::string& request) {
    const std::string file = Write("plain.qrx", request);
    EXPECT_EQ(Run({file}), 0) << m_err.str();
    const std::string listing = m_out.str();
    return listing.substr(listing.find('\n') + 1);
  }

  // Every JSON line the reader printed holds to the shipped schema.
  void TearDown() override {
    if (m_json.empty()) return;
    const std::string lines = Write(".json-lines", m_json);
    const std::string command =
        std::string(TALVENOR_PYTHON) + " " + TALVENOR_JSON_CHECK + " " + TALVENOR_JSON_SCHEMA + " '" + lines + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << "JSON output not as the schema says:\n" << m_json;
  }

  testsupport::TempFolder m_dir{"mail"};
  std::ostringstream m_out;
  std::ostringstream m_err;
  std::string m_json;
};

TEST_F(ReaderMail, AMixedMailListsItsRequestWithTheMailsFieldsAndSkipsTheInvoice) {
  const std::string request = RequestBytes(RecordItems{});
  const std::string record = PlainListing(request);
  const std::string mail = Write("desk.eml", MixedMail(request));

  EXPECT_EQ(Run({mail}), 0) << m_err.str();
  EXPECT_EQ(m_out.str(), "file: \"" + mail + "\"\n" + record +
                             "origin: \"Zem\xC3\xB6ra request.qrx\"\n"
                             "from: \"Ada Zemora <ada@example.org>\"\n"
                             "date: \"Tue, 15 Dec 2026 09:30:00 +0100\"\n"
                             "subject: \"Anfrage f\xC3\xBCr Zem\xC3\xB6ra\"\n"
                             "message id: \"desk-1@example.org\"\n"
                             "attachment: \"Zem\xC3\xB6ra request.qrx\"\n");
  EXPECT_EQ(m_err.str(), "talvenor-read: " + mail + " > invoice.pdf: skipped, not a request\n");

  // --check: nothing printed, the skipped part said, the status that of the request.
  EXPECT_EQ(Run({"--check", mail}), 0);
  EXPECT_EQ(m_out.str(), "");
  EXPECT_EQ(m_err.str(), "talvenor-read: " + mail + " > invoice.pdf: skipped, not a request\n");

  // --json: the record as for a file, then where it was found; the skipped part a line.
  EXPECT_EQ(Run({"--json", mail}), 0);
  const Lines json = Split(m_out.str());
  ASSERT_EQ(json.size(), 2u) << m_out.str();
  EXPECT_NE(json[0].find("\"found_in\":[{\"kind\":\"message\",\"number\":0,\"name\":\"\",\"section\":\"\","
                         "\"contentType\":\"\",\"from\":\"Ada Zemora <ada@example.org>\","
                         "\"date\":\"Tue, 15 Dec 2026 09:30:00 +0100\",\"subject\":\"Anfrage f\xC3\xBCr Zem\xC3\xB6ra\","
                         "\"messageId\":\"desk-1@example.org\"},{\"kind\":\"part\",\"number\":0,"
                         "\"name\":\"Zem\xC3\xB6ra request.qrx\",\"section\":\"2\","
                         "\"contentType\":\"application/octet-stream\""),
            std::string::npos)
      << json[0];
  EXPECT_EQ(json[1].rfind("{\"file\":\"" + mail + "\",\"skipped\":\"not a request\",\"found_in\":[", 0), 0u) << json[1];
  EXPECT_NE(json[1].find("\"name\":\"invoice.pdf\",\"section\":\"3\",\"contentType\":\"application/pdf\""),
            std::string::npos)
      << json[1];
}

TEST_F(ReaderMail, AForwardedMessageGivesItsRenamedQuotedPrintableRequest) {
  const std::string request = RequestBytes(RecordItems{});
  const std::string record = PlainListing(request);
  const std::string mail = Write("forward.eml", ForwardMail(request));
  EXPECT_EQ(Run({mail}), 0) << m_err.str();
  // The request inside the forwarded message, which it came with; the forwarding part
  // names the message, not a step of the path.
  EXPECT_EQ(m_out.str(), "file: \"" + mail + "\"\n" + record +
                             "origin: \"Anfrage Zem\xC3\xB6ra.dat\"\n"
                             "from: \"Cy Moreau <cy@example.net>\"\n"
                             "date: \"Mon, 14 Dec 2026 17:05:00 +0000\"\n"
                             "subject: \"licence\"\n"
                             "message id: \"orig-7@example.net\"\n"
                             "attachment: \"Anfrage Zem\xC3\xB6ra.dat\"\n");
  EXPECT_EQ(m_err.str(), "");
  // The JSON has both messages: who forwarded it, and who sent it first.
  EXPECT_EQ(Run({"--json", mail}), 0);
  EXPECT_NE(m_out.str().find("\"found_in\":[{\"kind\":\"message\",\"number\":0,\"name\":\"\",\"section\":\"\","
                             "\"contentType\":\"\",\"from\":\"Bo Lind <bo@example.com>\""),
            std::string::npos)
      << m_out.str();
  EXPECT_NE(m_out.str().find("{\"kind\":\"message\",\"number\":0,\"name\":\"licence.eml\",\"section\":\"\","
                             "\"contentType\":\"\",\"from\":\"Cy Moreau <cy@example.net>\""),
            std::string::npos)
      << m_out.str();
}

TEST_F(ReaderMail, AMailboxGivesEachMessagesRequestAndRefusesABrokenMessageAlone) {
  const std::string first = RequestBytes(RecordItems{});
  const std::string second = RequestBytes(WithAdapter(u"00-1A-2B-3C-4D-99"));
  const std::string cut =
      "From: cut@example.org\nMessage-ID: <cut@example.org>\nContent-Type: multipart/mixed; boundary=c\n\n"
      "--c\nContent-Type: application/octet-stream; name=cut.qrx\nContent-Transfer-Encoding: base64\n\n" +
      Base64(first);
  const std::string box = Write("inbox.mbox", Mailbox({SimpleMail("a@example.org", "m1@example.org", first),
                                                       "From: b@example.org\nSubject: only words\n\nNo request.\n",
                                                       cut, SimpleMail("c@example.org", "m4@example.org", second)}));

  EXPECT_EQ(Run({box}), 1);
  const Lines listing = Split(m_out.str());
  std::vector<std::string> origins;
  for (const std::string& line : listing) {
    if (line.rfind("origin: ", 0) == 0 || line.rfind("from: ", 0) == 0) origins.push_back(line);
  }
  EXPECT_EQ(origins, (Lines{"origin: \"message 1 > ZEMRequest.qrx\"", "from: \"a@example.org\"",
                            "origin: \"message 4 > ZEMRequest.qrx\"", "from: \"c@example.org\""}));
  EXPECT_EQ(m_err.str(), "talvenor-read: " + box +
                             " > message 3: the message ends before its multipart's closing boundary\n");

  // The table: both requests of one machine, their origins with the senders.
  EXPECT_EQ(Run({"--csv", box}), 1);
  const Lines csv = Split(m_out.str(), "\r\n");
  ASSERT_EQ(csv.size(), 3u) << m_out.str();
  EXPECT_EQ(csv[1].rfind("1,adapter address,\"" + box + " > message 1 > ZEMRequest.qrx; From: a@example.org; "
                         "Date: Wed, 16 Dec 2026 10:00:00 +0000; Subject: request; Message-ID: m1@example.org\",",
                         0),
            0u)
      << csv[1];
  EXPECT_EQ(csv[2].rfind("1,adapter address,\"" + box + " > message 4 > ZEMRequest.qrx; From: c@example.org;", 0), 0u)
      << csv[2];

  // --json --group: the refusal in its place, with where it is.
  EXPECT_EQ(Run({"--json", "--group", box}), 1);
  const Lines json = Split(m_out.str());
  ASSERT_EQ(json.size(), 3u) << m_out.str();
  EXPECT_EQ(json[1].rfind("{\"file\":\"" + box + "\",\"error\":\"" + box +
                              " > message 3: the message ends before its multipart's closing boundary\","
                              "\"found_in\":[{\"kind\":\"message\",\"number\":3,",
                          0),
            0u)
      << json[1];
  EXPECT_NE(json[2].find(",\"origin\":\"" + box + " > message 4 > ZEMRequest.qrx; From: c@example.org;"),
            std::string::npos)
      << json[2];
}

TEST_F(ReaderMail, AZipOfRequestsAndMailsGivesEveryRequestByItsContent) {
  const std::string request = RequestBytes(RecordItems{});
  const std::string zip = Write("day.zip", intaketest::Zip({
                                               {"requests/ZEMRequest.qrx", request},
                                               {"requests/renamed.dat", RequestBytes(WithAdapter(u"00-50-56-AB-CD-EF"))},
                                               {"readme.txt", "Requests of the day.\n"},
                                               {"mail/fwd.eml", SimpleMail("d@example.org", "z@example.org", request)},
                                           }));
  EXPECT_EQ(Run({"--table", zip}), 0) << m_err.str();
  const Lines table = Split(m_out.str());
  ASSERT_EQ(table.size(), 4u) << m_out.str();
  EXPECT_NE(table[1].find(zip + " > requests/ZEMRequest.qrx "), std::string::npos) << table[1];
  EXPECT_NE(table[2].find(zip + " > requests/renamed.dat "), std::string::npos) << table[2];
  EXPECT_NE(table[3].find(zip + " > mail/fwd.eml > ZEMRequest.qrx; From: d@example.org;"), std::string::npos)
      << table[3];
  EXPECT_EQ(m_err.str(), "talvenor-read: " + zip + " > readme.txt: skipped, not a request\n");

  // The listing names the member.
  EXPECT_EQ(Run({zip}), 0);
  EXPECT_NE(m_out.str().find("origin: \"requests/renamed.dat\"\nmember: \"requests/renamed.dat\"\n"),
            std::string::npos)
      << m_out.str();
}

TEST_F(ReaderMail, StandardInputMayBeAMail) {
  const std::string request = RequestBytes(RecordItems{});
  const std::string record = PlainListing(request);
  const std::string mail = Write("in.eml", SimpleMail("e@example.org", "in@example.org", request));
  const int saved = dup(0);
  ASSERT_GE(saved, 0);
  const int in = open(mail.c_str(), O_RDONLY);
  ASSERT_GE(in, 0);
  ASSERT_EQ(dup2(in, 0), 0);
  close(in);
  const int status = Run({"-"});
  dup2(saved, 0);
  close(saved);
  EXPECT_EQ(status, 0) << m_err.str();
  EXPECT_EQ(m_out.str().substr(0, m_out.str().find("origin: ")), "file: \"-\"\n" + record);
  EXPECT_NE(m_out.str().find("origin: \"ZEMRequest.qrx\"\nfrom: \"e@example.org\"\n"), std::string::npos)
      << m_out.str();
}

TEST_F(ReaderMail, CompareTakesAMailThatHoldsOneRequest) {
  const std::string request = RequestBytes(RecordItems{});
  const std::string plain = Write("old.qrx", request);
  const std::string mail = Write("new.eml", MixedMail(request));
  EXPECT_EQ(Run({"--compare", plain, mail}), 0) << m_err.str();
  EXPECT_NE(m_out.str().find("verdict: same machine"), std::string::npos) << m_out.str();

  const std::string box = Write("two.mbox", Mailbox({SimpleMail("a@example.org", "1@x", request),
                                                     SimpleMail("b@example.org", "2@x", request)}));
  EXPECT_EQ(Run({"--compare", plain, box}), 1);
  EXPECT_EQ(m_err.str(),
            "talvenor-read: " + box + " holds more than one request; --compare takes one on each side\n");
}

// Notes on the adapter address in every output; a note is no doubt.
TEST_F(ReaderMail, NotesOnTheAdapterAddressInEveryOutputLeaveTheStatusAlone) {
  const std::string local = "adapter address is locally administered (randomised or virtual)";
  const struct {
    const char16_t* mac;
    Lines notes;
  } cases[] = {
      {u"00-1A-2B-3C-4D-5E", {}},
      {u"DA-A1-19-7C-2E-01", {local}},
      {u"00-50-56-AB-CD-EF", {"adapter address belongs to VMware's virtual adapters"}},
      {u"52-54-00-12-34-56", {local, "adapter address belongs to QEMU/KVM's virtual adapters"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.mac).ToUtf8());
    const std::string request = RequestBytes(WithAdapter(c.mac));
    const std::string file = Write("r.qrx", request);

    EXPECT_EQ(Run({file}), 0) << m_err.str();
    Lines noted;
    for (const std::string& line : Split(m_out.str())) {
      if (line.rfind("note: ", 0) == 0) noted.push_back(line);
    }
    Lines expected;
    for (const std::string& note : c.notes) expected.push_back("note: \"" + note + "\"");
    EXPECT_EQ(noted, expected);
    // The notes come last, after the record as it has always read.
    EXPECT_EQ(Split(m_out.str()).size(), 16u + c.notes.size()) << m_out.str();

    std::string joined;
    std::string quoted;
    for (const std::string& note : c.notes) {
      joined += (joined.empty() ? "" : ", ") + note;
      quoted += (quoted.empty() ? "\"" : ",\"") + note + "\"";
    }
    EXPECT_EQ(Run({"--json", file}), 0);
    const std::string json = m_out.str();
    if (c.notes.empty()) {
      EXPECT_EQ(json.find("\"notes\""), std::string::npos) << json;
      EXPECT_EQ(json.substr(json.size() - 3), "]}\n");
    } else {
      EXPECT_EQ(json.substr(json.size() - quoted.size() - 13), ",\"notes\":[" + quoted + "]}\n");
    }
    EXPECT_EQ(Run({"--json", "--group", file}), 0);
    EXPECT_EQ(m_out.str().substr(m_out.str().size() - quoted.size() - 13), ",\"notes\":[" + quoted + "]}\n");

    EXPECT_EQ(Run({"--csv", file}), 0);
    const Lines csv = Split(m_out.str(), "\r\n");
    ASSERT_EQ(csv.size(), 2u);
    const std::string tail = joined.find(',') == std::string::npos ? "," + joined : ",\"" + joined + "\"";
    EXPECT_EQ(csv[1].substr(csv[1].size() - tail.size()), tail) << csv[1];
    EXPECT_EQ(Run({"--check", file}), 0);
    EXPECT_EQ(m_err.str(), "");
  }
}

// --machine says whether the machine is virtual on a line of its own, and its JSON a
// member of its own; the request's items read the same whatever it says.
TEST(ReaderMachine, SaysWhetherTheMachineIsVirtualWithoutChangingTheRequest) {
  auto describe = [](const std::optional<Virtualization>& virtualization, bool json) {
    FakePlatform machine = NumberedMachine();
    machine.virtualization = virtualization;
    const ScopedPlatform platform(machine);
    const char* argv[] = {"talvenor-read", "--machine", "--json"};
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunReader(json ? 3 : 2, argv, out, err), 0) << err.str();
    return out.str();
  };
  Virtualization kvm;
  kvm.kind = Virtualization::Kind::vm;
  kvm.what = "KVM";
  kvm.evidence = {{"processor's hypervisor bit", std::nullopt}, {"DMI product", "Standard PC (Q35 + ICH9, 2009)"}};
  Virtualization docker;
  docker.kind = Virtualization::Kind::container;
  docker.what = "docker";
  docker.evidence = {{"/.dockerenv", std::nullopt}};

  const Lines asVm = Split(describe(kvm, false));
  const Lines asContainer = Split(describe(docker, false));
  const Lines asDefault = Split(describe(std::nullopt, false));
  ASSERT_FALSE(asVm.empty());
  EXPECT_EQ(asVm.back(), VirtualizationLine(kvm));
  EXPECT_EQ(asVm.back().rfind("virtualization: virtual machine (KVM", 0), 0u) << asVm.back();
  EXPECT_EQ(asContainer.back(), VirtualizationLine(docker));
  EXPECT_EQ(asDefault.back(), VirtualizationLine(Virtualization{}));
  EXPECT_EQ(Lines(asVm.begin(), asVm.end() - 1), Lines(asContainer.begin(), asContainer.end() - 1));
  EXPECT_EQ(Lines(asVm.begin(), asVm.end() - 1), Lines(asDefault.begin(), asDefault.end() - 1));

  const std::string vmJson = describe(kvm, true);
  EXPECT_NE(vmJson.find(",\"virtualization\":{\"kind\":\"vm\",\"what\":\"KVM\",\"evidence\":["
                        "{\"source\":\"processor's hypervisor bit\",\"value\":null},"
                        "{\"source\":\"DMI product\",\"value\":\"Standard PC (Q35 + ICH9, 2009)\"}]}}\n"),
            std::string::npos)
      << vmJson;
  const std::string defaultJson = describe(std::nullopt, true);
  EXPECT_NE(defaultJson.find(",\"virtualization\":{\"kind\":\"unknown\",\"what\":null,\"evidence\":[]}}\n"),
            std::string::npos)
      << defaultJson;
  // Everything before the member is the same.
  EXPECT_EQ(vmJson.substr(0, vmJson.find(",\"virtualization\"")),
            defaultJson.substr(0, defaultJson.find(",\"virtualization\"")));
}

}  // namespace
