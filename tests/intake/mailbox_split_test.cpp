/*
 * Tests MailboxSplitter, which takes an mbox text in arbitrary pieces through Feed and hands each
 * message to a callback with a number counted from 1, while Finish ends the input. Each case is
 * fed in several piece sizes, so separator lines, quoted From lines and line ends fall across
 * piece boundaries and the result must come out the same. The expectations set the rules: the From
 * separator line and the empty line before it are left out, a From line counts as a separator only
 * after an empty line, one '>' comes off each quoted From line, and a message past the byte limit
 * is handed on as too large in its place.
 */
#include "intake/mailbox_split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The messages in the order they were handed over; a message dropped as too large keeps its
// position through the placeholder text.
struct Split {
  std::vector<std::string> messages;  // "TOO LARGE" for one dropped
};

// Feeds text in pieces of step bytes, so that lines and "From " cross the pieces.
Split SplitText(const std::string& text, std::size_t step, std::uint64_t limit = 1000) {
  Split split;
  // Numbers must run 1, 2, 3 with no gap, and a message dropped as too large still takes its
  // number.
  std::uint64_t expected = 1;
  MailboxSplitter splitter(limit, [&](MailboxMessage&& message) {
    EXPECT_EQ(message.number, expected++);
    split.messages.push_back(message.tooLarge ? "TOO LARGE" : message.bytes);
  });
  // std::string_view::substr clamps the count, so when the text length is not a multiple of step
  // the last piece is just the remaining tail.
  for (std::size_t at = 0; at < text.size(); at += step) splitter.Feed(std::string_view(text).substr(at, step));
  // Finish ends the input; the last message has no later separator line to close it, and the cases
  // expect it to be handed over too.
  splitter.Finish();
  return split;
}

struct SplitCase {
  const char* what;
  std::string mailbox;
  std::vector<std::string> messages;
};

// Names the case in the test's listing instead of its bytes.
void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.what; }

class MailboxSplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(MailboxSplitTest, GivesEachMessageWhateverThePieces) {
  // Steps of 1, 3 and 7 put piece boundaries at every offset inside "From " and inside CR LF
  // pairs, while 4096 feeds most cases in one piece.
  for (std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{4096}}) {
    EXPECT_EQ(SplitText(GetParam().mailbox, step).messages, GetParam().messages) << "in pieces of " << step;
  }
}

// Test names are built from the index, because the case labels hold spaces and quotes that a test
// name cannot carry.
INSTANTIATE_TEST_SUITE_P(
    Forms, MailboxSplitTest,
    testing::Values(
        SplitCase{"two messages, the separating empty line left out",
                  "From a@example.org Mon Jan  1 00:00:00 2024\nSubject: one\n\nbody one\n\n"
                  "From b@example.org Mon Jan  1 00:00:01 2024\nSubject: two\n\nbody two\n",
                  {"Subject: one\n\nbody one\n", "Subject: two\n\nbody two\n"}},
        SplitCase{"mboxrd: one '>' less on each quoted From line, others kept",
                  "From a Mon Jan  1 00:00:00 2024\n\n>From here\n>>From there\n> From not\nFrom mid-paragraph\n",
                  {"\nFrom here\n>From there\n> From not\nFrom mid-paragraph\n"}},
        SplitCase{"a From line not after an empty line is body",
                  "From a Mon Jan  1 00:00:00 2024\nSubject: x\n\nline\nFrom the start of a line\n",
                  {"Subject: x\n\nline\nFrom the start of a line\n"}},
        SplitCase{"CR LF line ends kept, the separating one left out",
                  "From a Mon Jan  1 00:00:00 2024\r\nSubject: one\r\n\r\nbody\r\n\r\n"
                  "From b Mon Jan  1 00:00:00 2024\r\nSubject: two\r\n",
                  {"Subject: one\r\n\r\nbody\r\n", "Subject: two\r\n"}},
        SplitCase{"the last line without its line end", "From a\nSubject: x\n\nno end", {"Subject: x\n\nno end"}},
        SplitCase{"an empty message between two", "From a\nX: 1\n\nFrom b\n\nFrom c\nX: 3\n",
                  {"X: 1\n", "", "X: 3\n"}},
        SplitCase{"nothing at all", "", {}}),
    [](const testing::TestParamInfo<SplitCase>& param) { return "case" + std::to_string(param.index); });

// With the default limit of 1000 only the 2000-byte message is over; the step of mailbox.size()
// feeds the whole mailbox at once, the other two split the big message across pieces.
TEST(MailboxSplit, DropsOnlyTheMessagePastTheLimit) {
  const std::string big(2000, 'x');
  const std::string mailbox = "From a\nX: 1\n\nFrom b\nX: " + big + "\n\nFrom c\nX: 3\n";
  for (std::size_t step : {std::size_t{1}, std::size_t{100}, mailbox.size()}) {
    EXPECT_EQ(SplitText(mailbox, step).messages, (std::vector<std::string>{"X: 1\n", "TOO LARGE", "X: 3\n"}));
  }
}

// The limit counts the message bytes after the separator line: "0123456789" is 10 bytes and fits a
// limit of 10, while the 11 bytes of "0123456789A" do not.
TEST(MailboxSplit, TakesAMessageOfExactlyTheLimit) {
  // 1. fills the limit exactly, 2. one byte more is too large.
  EXPECT_EQ(SplitText("From a\n0123456789", 5, 10).messages, (std::vector<std::string>{"0123456789"}));
  EXPECT_EQ(SplitText("From a\n0123456789A", 5, 10).messages, (std::vector<std::string>{"TOO LARGE"}));
}

// The 100000-byte line with a limit of 50 crosses about 25 pieces of 4096; after dropping it the
// splitter must still see the empty line and "From b" that follow.
TEST(MailboxSplit, FindsTheNextMessageAfterAnEndlessLine) {
  // A line far longer than the limit is dropped as it comes, not held.
  const std::string mailbox = "From a\n" + std::string(100000, 'y') + "\n\nFrom b\nX: 2\n";
  EXPECT_EQ(SplitText(mailbox, 4096, 50).messages, (std::vector<std::string>{"TOO LARGE", "X: 2\n"}));
}

}  // namespace
