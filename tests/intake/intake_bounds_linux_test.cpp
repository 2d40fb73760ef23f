// Each bound of the intake refuses the one message, part or member that passes it,
// naming the cause, and the rest of the input is still read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "intake/intake.h"
#include "tests/intake/intake_fixtures.h"
#include "tests/intake/zip_writer_linux.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace intaketest;
using Lines = std::vector<std::string>;

// A message whose one attachment is the first request.
std::string RequestMail(const std::string& id) {
  return "From: a@example.org\n"
         "Message-ID: <" + id + ">\n"
         "Content-Type: application/octet-stream; name=\"ZEMRequest.qrx\"\n"
         "Content-Transfer-Encoding: base64\n"
         "\n" +
         std::string(kRequest1Base64);
}

std::string Mailbox(const std::vector<std::string>& messages) {
  std::string mailbox;
  for (const std::string& message : messages) mailbox += "From a@example.org Tue Mar  5 09:12:44 2024\n" + message + "\n";
  return mailbox;
}

// levels multiparts, each inside the one before, the request innermost, and a
// request beside the outermost.
std::string NestedMail(int levels) {
  std::string mail = "From: deep@example.org\nContent-Type: multipart/mixed; boundary=top\n\n--top\n";
  for (int i = 0; i < levels; ++i) mail += "Content-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\n\n--b" + std::to_string(i) + "\n";
  mail += "Content-Type: application/octet-stream; name=inner.qrx\nContent-Transfer-Encoding: base64\n\n" +
          std::string(kRequest1Base64);
  for (int i = levels - 1; i >= 0; --i) mail += "--b" + std::to_string(i) + "--\n";
  mail += "--top\nContent-Type: application/octet-stream; name=beside.qrx\nContent-Transfer-Encoding: base64\n\n" +
          std::string(kRequest2Base64) + "--top--\n";
  return mail;
}

TEST(IntakeBounds, AMultipartNestedTooDeepIsRefusedAndItsSiblingRead) {
  // 1. just within the depth (the message, the outer multipart and 30 more), 2. one deeper.
  Taken taken = TakeBytes(NestedMail(30), "deep.eml");
  ASSERT_TRUE(taken.ok);
  EXPECT_EQ(Describe(taken), (Lines{"request inner.qrx", "request beside.qrx"}));

  taken = TakeBytes(NestedMail(31), "deep.eml");
  ASSERT_TRUE(taken.ok);
  EXPECT_EQ(Describe(taken), (Lines{"refused : it is nested more than 32 containers deep", "request beside.qrx"}));
  EXPECT_EQ(taken.items[1].bytes, kRequest2);
}

TEST(IntakeBounds, AFarDeeperNestingEndsInARefusalNotACrash) {
  const Taken taken = TakeBytes(Mailbox({NestedMail(20000), RequestMail("after@example.org")}), "deep.mbox");
  ASSERT_TRUE(taken.ok);
  ASSERT_FALSE(taken.items.empty());
  EXPECT_EQ(taken.items.front().kind, IntakeItem::refused);
  EXPECT_EQ(taken.items.front().refusal.what, IntakeError::nestedTooDeep);
  EXPECT_EQ(Describe(taken.items.back()), "request message 2 > ZEMRequest.qrx");
}

TEST(IntakeBounds, AHugeHeaderIsRefusedAndTheNextMessageRead) {
  IntakeLimits limits;
  limits.headerBytes = 4096;
  const std::string huge = "X-Filler: " + std::string(5000, 'h') + "\n" + RequestMail("huge@example.org");
  const std::string fits = "X-Filler: " + std::string(3000, 'h') + "\n" + RequestMail("fits@example.org");
  const Taken taken = TakeBytes(Mailbox({huge, fits}), "inbox.mbox", limits);
  ASSERT_TRUE(taken.ok);
  EXPECT_EQ(Describe(taken), (Lines{"refused message 1: the header is larger than 4096 bytes",
                                    "request message 2 > ZEMRequest.qrx"}));
  EXPECT_EQ(taken.items[0].origin.Message()->messageId, "huge@example.org");
}

TEST(IntakeBounds, AHugePartHeaderRefusesThatPartOnly) {
  IntakeLimits limits;
  limits.headerBytes = 4096;
  const std::string mail = "From: a@example.org\nContent-Type: multipart/mixed; boundary=p\n\n--p\n"
                           "Content-Type: application/octet-stream; name=first.qrx\nX-Filler: " +
                           std::string(5000, 'h') + "\nContent-Transfer-Encoding: base64\n\n" +
                           std::string(kRequest1Base64) +
                           "--p\nContent-Type: application/octet-stream; name=second.qrx\n"
                           "Content-Transfer-Encoding: base64\n\n" +
                           std::string(kRequest2Base64) + "--p--\n";
  const Taken taken = TakeBytes(mail, "parts.eml", limits);
  ASSERT_TRUE(taken.ok);
  EXPECT_EQ(Describe(taken), (Lines{"refused section 1: the header is larger than 4096 bytes", "request second.qrx"}));
}

TEST(IntakeBounds, AMessageWithoutItsClosingBoundaryIsRefusedAndTheNextRead) {
  const std::string cut =
      "From: cut@example.org\nMessage-ID: <cut@example.org>\nContent-Type: multipart/mixed; boundary=c\n\n"
      "--c\nContent-Type: application/octet-stream; name=cut.qrx\nContent-Transfer-Encoding: base64\n\n" +
      std::string(kRequest1Base64);
  const Taken taken = TakeBytes(Mailbox({cut, RequestMail("next@example.org")}), "inbox.mbox");
  ASSERT_TRUE(taken.ok);
  EXPECT_EQ(Describe(taken), (Lines{"refused message 1: the message ends before its multipart's closing boundary",
                                    "request message 2 > ZEMRequest.qrx"}));
  EXPECT_EQ(taken.items[0].origin.Message()->messageId, "cut@example.org");
}

TEST(IntakeBounds, AMailboxMessageTooLargeIsRefusedAndTheOthersRead) {
  IntakeLimits limits;
  limits.messageBytes = 4096;
  const std::string big = RequestMail("big@example.org") + std::string(5000, 'x') + "\n";
  const testsupport::TempFolder folder("intake");
  folder.Write("inbox.mbox", Mailbox({RequestMail("one@example.org"), big, RequestMail("three@example.org")}));
  const Taken taken = TakeFile(FileSystemPath(folder.path() / "inbox.mbox"), limits);
  ASSERT_TRUE(taken.ok);
  EXPECT_EQ(Describe(taken), (Lines{"request message 1 > ZEMRequest.qrx",
                                    "refused message 2: the message is larger than 4096 bytes",
                                    "request message 3 > ZEMRequest.qrx"}));
}

TEST(IntakeBounds, AZipBombMemberIsRefusedByItsRatioAndTheNextMemberRead) {
  // 64 MiB of zeros deflate to about 64 KiB: far past 100 times the archive's size.
  const std::string zip = Zip({{"bomb.bin", std::string(64u << 20, '\0')}, {"ZEMRequest.qrx", kRequest1}});
  ASSERT_LT(zip.size(), 1u << 20);
  const Taken taken = TakeBytes(zip, "bomb.zip");
  ASSERT_TRUE(taken.ok);
  ASSERT_EQ(taken.items.size(), 2u);
  EXPECT_EQ(taken.items[0].refusal.what, IntakeError::expandsTooFar);
  EXPECT_EQ(taken.items[0].refusal.limit, std::max<std::uint64_t>(1u << 20, 100 * zip.size()));
  EXPECT_EQ(taken.items[0].origin.Path(), "bomb.bin");
  EXPECT_EQ(Describe(taken.items[1]), "request ZEMRequest.qrx");
  EXPECT_EQ(taken.items[1].bytes, kRequest1);
}

TEST(IntakeBounds, ArchiveMembersAndTheirTotalAreBounded) {
  std::string incompressible;
  for (unsigned i = 0; incompressible.size() < 3000; ++i) incompressible += static_cast<char>((i * 2654435761u) >> 24);
  IntakeLimits limits;
  limits.memberBytes = 2000;
  Taken taken = TakeBytes(Zip({{"large.bin", incompressible}, {"a.qrx", kRequest1}}), "a.zip", limits);
  EXPECT_EQ(Describe(taken), (Lines{"refused large.bin: the member is larger than 2000 bytes uncompressed",
                                    "request a.qrx"}));

  // The allowance is the input's, spent across the archives nested in it.
  limits = IntakeLimits{};
  limits.expandedBytes = 120;
  const std::string inner = Zip({{"b.qrx", kRequest2}});
  taken = TakeBytes(Zip({{"a.qrx", kRequest1}, {"more.zip", inner}, {"c.qrx", kRequest1}}), "a.zip", limits);
  ASSERT_EQ(taken.items.size(), 2u);
  EXPECT_EQ(Describe(taken.items[0]), "request a.qrx");
  EXPECT_EQ(taken.items[1].refusal.what, IntakeError::archiveTooLarge);

  limits = IntakeLimits{};
  limits.members = 2;
  taken = TakeBytes(Zip({{"1.qrx", kRequest1}, {"2.qrx", kRequest1}, {"3.qrx", kRequest1}}), "a.zip", limits);
  EXPECT_EQ(Describe(taken), (Lines{"request 1.qrx", "request 2.qrx",
                                    "refused : the archive has more than 2 members; the members from here on were not read"}));
}

TEST(IntakeBounds, ArchivesInsideArchivesCountTowardsTheDepth) {
  std::string zip = Zip({{"ZEMRequest.qrx", kRequest1}});
  for (int i = 0; i < 32; ++i) zip = Zip({{"level" + std::to_string(i) + ".zip", zip}});
  const Taken taken = TakeBytes(zip, "nested.zip");
  ASSERT_TRUE(taken.ok);
  ASSERT_EQ(taken.items.size(), 1u);
  EXPECT_EQ(taken.items[0].refusal.what, IntakeError::nestedTooDeep);
}

TEST(IntakeBounds, ADamagedArchiveIsRefusedWithTheReadersWords) {
  std::string zip = Zip({{"a.qrx", kRequest1}});
  zip.resize(zip.size() / 2);
  const Taken taken = TakeBytes(zip, "cut.zip");
  ASSERT_TRUE(taken.ok);
  ASSERT_FALSE(taken.items.empty());
  EXPECT_EQ(taken.items.back().kind, IntakeItem::refused);
  EXPECT_EQ(taken.items.back().refusal.what, IntakeError::damagedArchive);
  EXPECT_FALSE(taken.items.back().refusal.detail.empty());
}

}  // namespace
