// What the intake does on every build: telling kinds of input apart, the origin's
// line, request files and plain files read as themselves.
#include "intake/intake.h"

#include <gtest/gtest.h>

#include "intake/sniff.h"
#include "tests/intake/intake_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace intaketest;

// One row of the detector table: a label printed on failure, the input bytes, and the expected
// answer of each of the three detectors, with at most one of them true per row.
struct SniffCase {
  const char* what;
  std::string bytes;
  bool zip, mailbox, message;
};

// Each row goes through all three detectors, so every row also checks that the other two say no;
// the header rows show that a field name with a space, a leading continuation line, or fields no
// mailer writes keep bytes from counting as a message.
TEST(IntakeSniff, TellsEachKindByItsFirstBytes) {
  // The zip rows give the length 6 explicitly because their bytes hold NULs that would otherwise
  // end the std::string early.
  const SniffCase cases[] = {
      {"a zip's local header", std::string("PK\x03\x04\x14\x00", 6), true, false, false},
      {"an empty zip", std::string("PK\x05\x06\x00\x00", 6), true, false, false},
      {"a mailbox", "From a@example.org Mon Jan  1 00:00:00 2024\nSubject: x\n", false, true, false},
      {"a message", "Return-Path: <a@example.org>\nX-Spam: no\nSubject: x\n\nbody", false, false, true},
      {"a message, CR LF and a folded field",
       "Received: from a\r\n\tby b\r\nMessage-ID: <1@x>\r\n\r\n", false, false, true},
      {"a header of no mailer's fields", "Name: Ann\nCompany: Example\n\n", false, false, false},
      {"a field name with a space", "Dear Sir: hello\nSubject: x\n\n", false, false, false},
      {"a continuation first", " Subject: x\n\n", false, false, false},
      {"a request", kRequest1, false, false, false},
      {"nothing", "", false, false, false},
  };
  for (const SniffCase& c : cases) {
    EXPECT_EQ(LooksLikeZip(c.bytes), c.zip) << c.what;
    EXPECT_EQ(LooksLikeMailbox(c.bytes), c.mailbox) << c.what;
    EXPECT_EQ(LooksLikeMessage(c.bytes), c.message) << c.what;
  }
}

// Path joins the steps with " > ": a member shows its name, a numbered message shows "message N",
// a step with only a section shows "section S", and a step with both a name and a section shows
// the name.
TEST(IntakeOrigin, NamesTheItemInsideItsInput) {
  OriginStep member;
  member.kind = OriginKind::member;
  member.name = "mails/march.mbox";
  OriginStep message;
  message.kind = OriginKind::message;
  message.number = 3;
  OriginStep forwarded;
  // Given no number, this message step adds nothing to the path, as the first expected path shows.
  forwarded.kind = OriginKind::message;
  OriginStep part;
  part.section = "2.1";
  OriginStep named;
  named.name = "ZEMRequest.qrx";
  named.section = "2";

  const IntakeOrigin nested{{member, message, forwarded, part}};
  EXPECT_EQ(nested.Path(), "mails/march.mbox > message 3 > section 2.1");
  // Message points at the innermost message step, the unnumbered one at index 2, not the numbered
  // one before it.
  EXPECT_EQ(nested.Message(), &nested.chain[2]);
  const IntakeOrigin attached{{message, named}};
  EXPECT_EQ(attached.Path(), "message 3 > ZEMRequest.qrx");
  const IntakeOrigin itself;
  EXPECT_EQ(itself.Path(), "");
  // An empty chain and a chain of only an archive member both have no message step, so Message
  // gives null.
  EXPECT_EQ(itself.Message(), nullptr);
  const IntakeOrigin inArchive{{member}};
  EXPECT_EQ(inArchive.Message(), nullptr);
}

// A file named as a request comes back as one request item with an empty origin chain and its
// exact bytes; the name wins over content, so bytes starting like a mailbox are not split.
TEST(IntakeFile, ARequestFileIsItselfByteForByte) {
  const testsupport::TempFolder folder("intake");
  // The name decides, even for bytes that look like a mailbox.
  for (const std::string& bytes : {kRequest1, std::string("From a\n\n")}) {
    folder.Write("ZEMRequest.qrx", bytes);
    const Taken taken = TakeFile(FileSystemPath(folder.path() / "ZEMRequest.qrx"));
    ASSERT_TRUE(taken.ok) << RefusalText(taken.failure);
    ASSERT_EQ(taken.items.size(), 1u);
    EXPECT_EQ(taken.items[0].kind, IntakeItem::request);
    EXPECT_TRUE(taken.items[0].origin.chain.empty());
    EXPECT_EQ(taken.items[0].bytes, bytes);
  }
}

TEST(IntakeFile, AFileOfNoKnownKindIsGivenAsARequestForTheCallerToJudge) {
  const testsupport::TempFolder folder("intake");
  // The explicit length of 17 keeps the NUL and the 0xff byte, so the comparison shows that none
  // are lost or changed.
  const std::string bytes("\x01\x02not a request\x00\xff", 17);
  folder.Write("renamed.dat", bytes);
  const Taken taken = TakeFile(FileSystemPath(folder.path() / "renamed.dat"));
  ASSERT_TRUE(taken.ok);
  ASSERT_EQ(taken.items.size(), 1u);
  EXPECT_EQ(taken.items[0].kind, IntakeItem::request);
  EXPECT_EQ(taken.items[0].bytes, bytes);
}

TEST(IntakeFile, RefusesWhatCannotBeReadAndWhatIsTooLarge) {
  const testsupport::TempFolder folder("intake");
  // 1. missing, 2. a folder, 3. one byte past the whole-file limit, 4. a request file past its own.
  Taken taken = TakeFile(FileSystemPath(folder.path() / "absent.eml"));
  EXPECT_FALSE(taken.ok);
  EXPECT_EQ(taken.failure.what, IntakeError::cannotRead);
  // The file-read failure stays in failure.read next to the intake-level kind, so a caller can
  // tell a missing file apart from other read failures.
  EXPECT_EQ(taken.failure.read.what, SmallFileError::missing);
  EXPECT_TRUE(taken.items.empty());

  taken = TakeFile(FileSystemPath(folder.path()));
  EXPECT_FALSE(taken.ok);
  EXPECT_EQ(RefusalText(taken.failure), "it is a folder");

  IntakeLimits limits;
  // messageBytes caps any file as a whole, and requestBytes caps a file named as a request: 101
  // bytes of .dat is refused at 100, exactly 100 passes, and 11 bytes of .qrx is refused at 10.
  limits.messageBytes = 100;
  limits.requestBytes = 10;
  folder.Write("big.dat", std::string(101, 'x'));
  taken = TakeFile(FileSystemPath(folder.path() / "big.dat"), limits);
  EXPECT_FALSE(taken.ok);
  EXPECT_EQ(RefusalText(taken.failure), "the file is larger than 100 bytes");
  folder.Write("fits.dat", std::string(100, 'x'));
  EXPECT_TRUE(TakeFile(FileSystemPath(folder.path() / "fits.dat"), limits).ok);
  folder.Write("big.qrx", std::string(11, 'x'));
  taken = TakeFile(FileSystemPath(folder.path() / "big.qrx"), limits);
  EXPECT_FALSE(taken.ok);
  EXPECT_EQ(RefusalText(taken.failure), "the file is larger than 10 bytes");
}

}  // namespace
