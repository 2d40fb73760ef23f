// Mail and archives as mailers and archivers write them, read through GMime and
// libarchive: which attachments come out, their exact bytes and their origins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "intake/intake.h"
#include "tests/intake/intake_fixtures.h"
#include "tests/intake/zip_writer_linux.h"
#include "tests/support/temp_folder.h"
// After the class library's headers: GLib makes TRUE and FALSE macros.
#include <glib.h>

namespace {

using namespace intaketest;
using Lines = std::vector<std::string>;

// Thunderbird's layout: a text part, then the attachment in base64.
std::string MixedMail(const std::string& messageId = "3f1a@mail.example.org") {
  return "From: =?UTF-8?B?SsO2cmcgTcO8bGxlcg==?= <joerg@example.de>\n"
         "Date: Tue, 5 Mar 2024 09:12:44 +0100\n"
         "Subject: =?UTF-8?B?QW5mcmFnZSBmw7xyIExpemVueg==?=\n"
         "Message-ID: <" + messageId + ">\n"
         "MIME-Version: 1.0\n"
         "Content-Type: multipart/mixed; boundary=\"------------8u4N\"\n"
         "\n"
         "This is a multi-part message in MIME format.\n"
         "--------------8u4N\n"
         "Content-Type: text/plain; charset=UTF-8; format=flowed\n"
         "Content-Transfer-Encoding: 8bit\n"
         "\n"
         "Hallo, anbei die Anfrage.\n"
         "\n"
         "--------------8u4N\n"
         "Content-Type: application/octet-stream; name=\"ZEMRequest.qrx\"\n"
         "Content-Disposition: attachment; filename=\"ZEMRequest.qrx\"\n"
         "Content-Transfer-Encoding: base64\n"
         "\n" +
         std::string(kRequest1Base64) +
         "\n"
         "--------------8u4N--\n";
}

TEST(IntakeMail, MixedTextAndAttachmentGivesTheAttachmentAndTheMailsFields) {
  const Taken taken = TakeBytes(MixedMail(), "mail.eml");
  ASSERT_TRUE(taken.ok) << RefusalText(taken.failure);
  ASSERT_EQ(Describe(taken), (Lines{"request ZEMRequest.qrx"}));
  const IntakeItem& item = taken.items[0];
  EXPECT_EQ(item.bytes, kRequest1);
  ASSERT_EQ(item.origin.chain.size(), 2u);
  const OriginStep& message = item.origin.chain[0];
  EXPECT_EQ(message.kind, OriginKind::message);
  EXPECT_EQ(message.from, "Jörg Müller <joerg@example.de>");
  EXPECT_EQ(message.date, "Tue, 5 Mar 2024 09:12:44 +0100");
  EXPECT_EQ(message.subject, "Anfrage für Lizenz");
  EXPECT_EQ(message.messageId, "3f1a@mail.example.org");
  const OriginStep& part = item.origin.chain[1];
  EXPECT_EQ(part.kind, OriginKind::part);
  EXPECT_EQ(part.section, "2");
  EXPECT_EQ(part.contentType, "application/octet-stream");
}

struct LayoutCase {
  const char* mailer;
  std::string mail;
  Lines described;
  std::vector<std::string> bytes;  // of each request and skipped item, in order
};

// Names the case in the test's listing instead of its bytes.
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.mailer; }

class IntakeLayouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(IntakeLayouts, GivesEachAttachmentWithItsBytesExactly) {
  const LayoutCase& c = GetParam();
  const Taken taken = TakeBytes(c.mail, "mail.eml");
  ASSERT_TRUE(taken.ok) << RefusalText(taken.failure);
  EXPECT_EQ(Describe(taken), c.described);
  std::vector<std::string> bytes;
  for (const IntakeItem& item : taken.items) bytes.push_back(item.bytes);
  EXPECT_EQ(bytes, c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Mailers, IntakeLayouts,
    testing::Values(
        // Outlook: the body as alternative text and HTML inside mixed, CR LF, the name
        // an RFC 2047 encoded word inside the quotes.
        LayoutCase{"alternative inside mixed, an encoded-word name",
                   "From: \"Ann Example\" <ann@example.com>\r\n"
                   "Subject: request\r\n"
                   "Message-ID: <AM0PR01@outlook.example>\r\n"
                   "MIME-Version: 1.0\r\n"
                   "Content-Type: multipart/mixed; boundary=\"_004_\"\r\n"
                   "\r\n"
                   "--_004_\r\n"
                   "Content-Type: multipart/alternative; boundary=\"_000_\"\r\n"
                   "\r\n"
                   "--_000_\r\n"
                   "Content-Type: text/plain; charset=\"us-ascii\"\r\n"
                   "\r\n"
                   "See attached.\r\n"
                   "--_000_\r\n"
                   "Content-Type: text/html; charset=\"us-ascii\"\r\n"
                   "\r\n"
                   "<p>See attached.</p>\r\n"
                   "--_000_--\r\n"
                   "\r\n"
                   "--_004_\r\n"
                   "Content-Type: application/octet-stream; name=\"=?utf-8?B?WsOkaGxlcnN0YW5kIE3DpHJ6LnFyeA==?=\"\r\n"
                   "Content-Disposition: attachment; filename=\"=?utf-8?B?WsOkaGxlcnN0YW5kIE3DpHJ6LnFyeA==?=\"\r\n"
                   "Content-Transfer-Encoding: base64\r\n"
                   "\r\n"
                   "nlRWAFJRDQpzZWNvbmQAAQIKCi0tbm90LWEtYm91bmRhcnkNCvDx8vP09fb3+Pn6+/z9/v8=\r\n"
                   "\r\n"
                   "--_004_--\r\n",
                   {"request Zählerstand März.qrx"},
                   {kRequest2}},
        // Apple Mail: an RFC 2231 name in continuations, the request quoted-printable.
        LayoutCase{"RFC 2231 continuations, quoted-printable",
                   "From: Bea <bea@example.net>\n"
                   "Subject: Anfrage\n"
                   "Mime-Version: 1.0 (Mac OS X Mail 16.0)\n"
                   "Content-Type: multipart/mixed; boundary=\"Apple-Mail=_1\"\n"
                   "\n"
                   "--Apple-Mail=_1\n"
                   "Content-Transfer-Encoding: 7bit\n"
                   "Content-Type: text/plain; charset=us-ascii\n"
                   "\n"
                   "Hi\n"
                   "--Apple-Mail=_1\n"
                   "Content-Disposition: attachment;\n"
                   "\tfilename*0*=utf-8''Pr%C3%BCfung%20Anfrage%20f%C3%BCr;\n"
                   "\tfilename*1*=%20Gro%C3%9Frechner.qrx\n"
                   "Content-Type: application/octet-stream;\n"
                   "\tx-unix-mode=0644\n"
                   "Content-Transfer-Encoding: quoted-printable\n"
                   "\n"
                   "=9ETV=00RQ=0D=0A=00=FF=0D=0A=3DFrom=20=80=81=20=09=C8=C9=CA=CB=CC=CD=\n"
                   "=CE=CF=D0=D1=D2=D3=D4=D5=D6=D7=D8=D9=DA=DB=DC=DD=DE=DF=E0=E1=E2=E3=E4=E5\n"
                   "--Apple-Mail=_1--\n",
                   {"request Prüfung Anfrage für Großrechner.qrx"},
                   {kRequest1}},
        // A request renamed by the customer is found by its bytes; a PDF and a
        // nameless inline image are candidates that the test refuses: skipped.
        LayoutCase{"a renamed request, a PDF and an inline image",
                   "From: c@example.org\n"
                   "Subject: files\n"
                   "Content-Type: multipart/mixed; boundary=b1\n"
                   "\n"
                   "--b1\n"
                   "Content-Type: multipart/related; boundary=b2\n"
                   "\n"
                   "--b2\n"
                   "Content-Type: text/html\n"
                   "\n"
                   "<img src=\"cid:logo\">\n"
                   "--b2\n"
                   "Content-Type: image/png\n"
                   "Content-ID: <logo>\n"
                   "Content-Transfer-Encoding: base64\n"
                   "\n"
                   "iVBORw0KGgo=\n"
                   "--b2--\n"
                   "--b1\n"
                   "Content-Type: application/pdf; name=\"invoice.pdf\"\n"
                   "Content-Transfer-Encoding: base64\n"
                   "\n"
                   "JVBERi0xLjQK\n"
                   "--b1\n"
                   "Content-Type: application/octet-stream; name=\"scan.dat\"\n"
                   "Content-Transfer-Encoding: base64\n"
                   "\n" +
                       std::string(kRequest1Base64) +
                       "--b1--\n",
                   {"skipped section 1.2", "skipped invoice.pdf", "request scan.dat"},
                   {std::string("\x89PNG\r\n\x1a\n", 8), "%PDF-1.4\n", kRequest1}},
        // A mailer that sends the request as the whole body, no multipart.
        LayoutCase{"a single-part message whose body is the request",
                   "From: d@example.org\n"
                   "Content-Type: application/octet-stream\n"
                   "Content-Transfer-Encoding: base64\n"
                   "\n" +
                       std::string(kRequest2Base64),
                   {"request section 1"},
                   {kRequest2}},
        // A text attachment with a name is a candidate too; a text body is not.
        LayoutCase{"a named text attachment beside a text body",
                   "From: e@example.org\n"
                   "Content-Type: multipart/mixed; boundary=x\n"
                   "\n"
                   "--x\n"
                   "Content-Type: text/plain\n"
                   "\n"
                   "body\n"
                   "--x\n"
                   "Content-Type: text/plain; name=notes.txt\n"
                   "\n"
                   "notes\n"
                   "--x--\n",
                   {"skipped notes.txt"},
                   {"notes"}}),
    [](const testing::TestParamInfo<LayoutCase>& param) { return "layout" + std::to_string(param.index); });

TEST(IntakeMail, AForwardedMessageCarriesBothMessagesInTheChain) {
  const std::string forward =
      "From: Support <support@example.com>\n"
      "Subject: Fwd: Anfrage\n"
      "Message-ID: <outer@example.com>\n"
      "Content-Type: multipart/mixed; boundary=outer\n"
      "\n"
      "--outer\n"
      "Content-Type: text/plain\n"
      "\n"
      "Forwarding the customer's request.\n"
      "--outer\n"
      "Content-Type: message/rfc822\n"
      "Content-Disposition: attachment; filename=\"Anfrage.eml\"\n"
      "\n" +
      MixedMail("inner@example.de") + "--outer--\n";
  const Taken taken = TakeBytes(forward, "fwd.eml");
  ASSERT_TRUE(taken.ok);
  ASSERT_EQ(Describe(taken), (Lines{"request ZEMRequest.qrx"}));
  const IntakeOrigin& origin = taken.items[0].origin;
  ASSERT_EQ(origin.chain.size(), 3u);
  EXPECT_EQ(origin.chain[0].messageId, "outer@example.com");
  EXPECT_EQ(origin.chain[1].kind, OriginKind::message);
  EXPECT_EQ(origin.chain[1].name, "Anfrage.eml");
  EXPECT_EQ(origin.chain[1].messageId, "inner@example.de");
  EXPECT_EQ(origin.chain[1].from, "Jörg Müller <joerg@example.de>");
  EXPECT_EQ(origin.chain[2].section, "2.2");
  EXPECT_EQ(origin.Message(), &origin.chain[1]);
  EXPECT_EQ(taken.items[0].bytes, kRequest1);
}

TEST(IntakeMailbox, ReadsEveryMessageAndUnquotesFromLines) {
  // An 8-bit attachment whose lines the mailbox quoted: ">From" and ">>From" lose one '>'.
  const std::string mailbox =
      "From joerg@example.de Tue Mar  5 09:12:44 2024\n" + MixedMail("one@example.de") +
      "\n"
      "From bea@example.net Tue Mar  5 10:00:00 2024\n"
      "From: bea@example.net\n"
      "Message-ID: <two@example.net>\n"
      "Content-Type: multipart/mixed; boundary=z\n"
      "\n"
      "--z\n"
      "Content-Type: application/octet-stream; name=\"lines.bin\"\n"
      "Content-Transfer-Encoding: 8bit\n"
      "\n"
      "\x9eTV\nFrom here\n>From there\n"
      "--z--\n"
      "\n"
      "From c@example.org Tue Mar  5 11:00:00 2024\n"
      "From: c@example.org\n"
      "Message-ID: <three@example.org>\n"
      "Content-Type: application/octet-stream; name=\"ZEMRequest.qrx\"\n"
      "Content-Transfer-Encoding: base64\n"
      "\n" +
      std::string(kRequest2Base64) + "\n";
  std::string quoted = mailbox;
  quoted.replace(quoted.find("From here"), 0, ">");
  quoted.replace(quoted.find(">From there"), 0, ">");

  const testsupport::TempFolder folder("intake");
  folder.Write("inbox.mbox", quoted);
  const Taken taken = TakeFile(FileSystemPath(folder.path() / "inbox.mbox"));
  ASSERT_TRUE(taken.ok) << RefusalText(taken.failure);
  EXPECT_EQ(Describe(taken), (Lines{"request message 1 > ZEMRequest.qrx", "skipped message 2 > lines.bin",
                                    "request message 3 > ZEMRequest.qrx"}));
  ASSERT_EQ(taken.items.size(), 3u);
  EXPECT_EQ(taken.items[0].bytes, kRequest1);
  EXPECT_EQ(taken.items[1].bytes, "\x9eTV\nFrom here\n>From there");
  EXPECT_EQ(taken.items[2].bytes, kRequest2);
  EXPECT_EQ(taken.items[2].origin.Message()->messageId, "three@example.org");
  EXPECT_EQ(taken.items[2].origin.Message()->number, 3u);
}

TEST(IntakeArchive, AZipOfRequestsGivesEachMemberByItsPath) {
  const std::string zip = Zip({{"requests/ZEMRequest.qrx", kRequest1},
                               {"requests/", ""},
                               {"readme.txt", "Two requests."},
                               {"Kunde Müller/second.dat", kRequest2}});
  const testsupport::TempFolder folder("intake");
  folder.Write("requests.zip", zip);
  const Taken taken = TakeFile(FileSystemPath(folder.path() / "requests.zip"));
  ASSERT_TRUE(taken.ok) << RefusalText(taken.failure);
  EXPECT_EQ(Describe(taken), (Lines{"request requests/ZEMRequest.qrx", "skipped readme.txt",
                                    "request Kunde Müller/second.dat"}));
  ASSERT_EQ(taken.items.size(), 3u);
  EXPECT_EQ(taken.items[0].bytes, kRequest1);
  EXPECT_EQ(taken.items[2].bytes, kRequest2);
  // Nothing was written beside the archive.
  EXPECT_EQ(folder.EntryCount(), 1u);
}

TEST(IntakeArchive, MembersThatAreMailsAreOpenedAsMails) {
  // One by its name, one by its content alone, and a mailbox.
  const std::string zip = Zip({{"a.eml", MixedMail("a@example.de")},
                               {"saved-mail", MixedMail("b@example.de")},
                               {"box", "From x Tue Mar  5 09:12:44 2024\n" + MixedMail("c@example.de")}});
  const Taken taken = TakeBytes(zip, "mails.zip");
  ASSERT_TRUE(taken.ok);
  EXPECT_EQ(Describe(taken), (Lines{"request a.eml > ZEMRequest.qrx", "request saved-mail > ZEMRequest.qrx",
                                    "request box > message 1 > ZEMRequest.qrx"}));
  ASSERT_EQ(taken.items.size(), 3u);
  EXPECT_EQ(taken.items[1].origin.Message()->messageId, "b@example.de");
  for (const IntakeItem& item : taken.items) EXPECT_EQ(item.bytes, kRequest1);
}

TEST(IntakeArchive, AZipAttachedToAMailIsOpened) {
  const std::string zip = Zip({{"ZEMRequest.qrx", kRequest2}});
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(zip.data()), zip.size());
  const std::string mail =
      "From: f@example.org\n"
      "Content-Type: multipart/mixed; boundary=q\n"
      "\n"
      "--q\n"
      "Content-Type: application/zip; name=\"anfrage.zip\"\n"
      "Content-Transfer-Encoding: base64\n"
      "\n" +
      std::string(encoded) + "\n--q--\n";
  g_free(encoded);
  const Taken taken = TakeBytes(mail, "zipped.eml");
  ASSERT_TRUE(taken.ok);
  EXPECT_EQ(Describe(taken), (Lines{"request anfrage.zip > ZEMRequest.qrx"}));
  ASSERT_EQ(taken.items.size(), 1u);
  EXPECT_EQ(taken.items[0].bytes, kRequest2);
}

}  // namespace
