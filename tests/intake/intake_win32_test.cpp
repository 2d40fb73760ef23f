// The Windows build reads no mail: a message, a mailbox or an archive is refused as a
// whole with the one sentence, and a request file still reads as itself.
#include <gtest/gtest.h>

#include "intake/intake.h"
#include "tests/intake/intake_fixtures.h"

namespace {

using namespace intaketest;

TEST(IntakeWindows, RefusesMailAndArchivesAsUnavailable) {
  EXPECT_FALSE(MailInputAvailable());
  for (const char* input : {"From: a@example.org\nSubject: x\n\nbody\n", "From a\nSubject: x\n\n", "PK\x05\x06"}) {
    const Taken taken = TakeBytes(input, "input");
    EXPECT_FALSE(taken.ok) << input;
    EXPECT_EQ(RefusalText(taken.failure), "mail input is not available in this build") << input;
    EXPECT_TRUE(taken.items.empty());
  }
  const Taken request = TakeBytes(kRequest1, "renamed.dat");
  ASSERT_TRUE(request.ok);
  ASSERT_EQ(request.items.size(), 1u);
  EXPECT_EQ(request.items[0].bytes, kRequest1);
}

}  // namespace
