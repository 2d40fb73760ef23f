#pragma once

// Splits a mailbox into its messages as its bytes arrive, holding one message at a
// time: the mboxrd form, whose writer quotes a body line matching ">*From " with one
// more '>', and the older mboxo form, which quotes only "From " (its ">From " lines
// are ambiguous; they are read as mboxrd reads them). A message begins at a "From "
// line at the very start or after an empty line; the "From " line is not part of
// it, nor is the empty line before the next one.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct MailboxMessage {
  /// Its place in the mailbox, 1 the first.
  std::uint64_t number = 0;
  /// The message, ">From " lines unquoted; empty when it was too large.
  std::string bytes;
  /// More than the splitter's limit: its bytes were dropped as they came.
  bool tooLarge = false;
};

class MailboxSplitter {
 public:
  using Sink = std::function<void(MailboxMessage&&)>;
  /// Gives sink each message of at most limit bytes whole, and each larger one as
  /// tooLarge without its bytes.
  MailboxSplitter(std::uint64_t limit, Sink sink);

  /// The next bytes of the mailbox.
  void Feed(std::string_view bytes);
  /// The mailbox's end: gives the last message.
  void Finish();

 private:
  void TakeLine(std::string_view line);
  void EndMessage();

  std::uint64_t m_limit;
  Sink m_sink;
  std::string m_line;        // the line being read, at most m_limit + kLineSlack bytes
  std::uint64_t m_lineSize = 0;
  MailboxMessage m_message;  // the message being read
  std::uint64_t m_size = 0;  // its size, counted on when its bytes are dropped
  bool m_inMessage = false;
  bool m_afterEmptyLine = true;  // the start counts as one
};
