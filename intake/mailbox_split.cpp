/*
 * Splits mailbox bytes into messages line by line: Feed cuts the input at newlines and carries an
 * unfinished line over to the next call; TakeLine starts a new message at a "From " line that
 * comes first or after an empty line, strips one '>' from quoted lines and counts sizes;
 * EndMessage trims the separating empty line, numbers the message and hands it to the sink. Finish
 * must follow the last Feed to deliver the final message.
 */
#include "intake/mailbox_split.h"

#include <utility>

namespace {

// A line cut to the limit keeps enough to tell a "From " line and a quoted one.
constexpr std::uint64_t kLineSlack = 8;

bool IsEmptyLine(std::string_view line) { return line == "\n" || line == "\r\n"; }

// mboxrd's quoting: ">From ", ">>From ", ... lose one '>'.
bool IsQuotedFrom(std::string_view line) {
  // quotes counts the leading '>': ">>From x" gives 2, a line with no '>' gives 0, and a line of
  // nothing but '>' gives npos.
  const std::size_t quotes = line.find_first_not_of('>');
  return quotes != 0 && quotes != std::string_view::npos && line.substr(quotes).starts_with("From ");
}

}  // namespace

MailboxSplitter::MailboxSplitter(std::uint64_t limit, Sink sink) : m_limit(limit), m_sink(std::move(sink)) {}

void MailboxSplitter::Feed(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end == std::string_view::npos ? bytes.size() : end + 1);
    m_lineSize += piece.size();
    // Only the first m_limit + kLineSlack bytes of a line are kept, while m_lineSize counts them
    // all, so a long line still makes its message tooLarge.
    if (m_line.size() < m_limit + kLineSlack) {
      m_line.append(piece.substr(0, static_cast<std::size_t>(m_limit + kLineSlack - m_line.size())));
    }
    bytes.remove_prefix(piece.size());
    if (end == std::string_view::npos) break;
    TakeLine(m_line);
    m_line.clear();
    m_lineSize = 0;
  }
}

void MailboxSplitter::Finish() {
  if (m_lineSize != 0) TakeLine(m_line);
  m_line.clear();
  m_lineSize = 0;
  EndMessage();
}

void MailboxSplitter::TakeLine(std::string_view line) {
  if (m_afterEmptyLine && line.starts_with("From ")) {
    EndMessage();
    m_inMessage = true;
    m_afterEmptyLine = false;
    return;
  }
  m_inMessage = true;
  m_afterEmptyLine = IsEmptyLine(line);
  std::uint64_t size = m_lineSize;
  if (IsQuotedFrom(line)) {
    line.remove_prefix(1);
    --size;
  }
  m_size += size;
  if (m_size > m_limit) {
    m_message.tooLarge = true;
    std::string().swap(m_message.bytes);
  } else {
    m_message.bytes.append(line);
  }
}

void MailboxSplitter::EndMessage() {
  // A "From " line at the very start finds no message yet, so nothing empty is delivered.
  if (!m_inMessage) return;
  std::string& bytes = m_message.bytes;
  // The empty line before the next "From " line separates; it is not the message's.
  if (bytes == "\n" || bytes == "\r\n") {
    bytes.clear();
  } else if (bytes.ends_with("\r\n\r\n")) {
    bytes.resize(bytes.size() - 2);
  } else if (bytes.ends_with("\n\n")) {
    bytes.pop_back();
  }
  ++m_message.number;
  const std::uint64_t number = m_message.number;
  m_sink(std::move(m_message));
  m_message = MailboxMessage{};
  m_message.number = number;
  m_size = 0;
  m_inMessage = false;
}
