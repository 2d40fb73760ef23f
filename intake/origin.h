#pragma once

// Where a request read from mail or an archive came from: the chain of containers
// around it, outermost first, each step's texts in UTF-8 (invalid bytes replaced by
// U+FFFD) and unescaped, so that a printer escapes them once in its own way.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class OriginKind {
  message,  // a mail: a message file, one of a mailbox, or one forwarded inside another
  part,     // a leaf part of a mail: an attachment or a body that is not text
  member,   // a file inside an archive
};

/// One container on the way to a request.
struct OriginStep {
  OriginKind kind = OriginKind::part;
  /// message: its number in the mailbox (1 the first), 0 for a message alone.
  std::uint64_t number = 0;
  /// part: the attachment's file name, decoded; member: its path in the archive;
  /// message: the forwarding part's file name where it has one.
  std::string name;
  /// part: its place in the message, numbered as IMAP numbers sections ("1", "2.1").
  std::string section;
  /// part: its media type, such as "application/octet-stream".
  std::string contentType;
  /// message: the header fields as the mailer wrote them, decoded.
  std::string from;
  std::string date;
  std::string subject;
  std::string messageId;
};

/// The text members of a step, in the order a printer shows them, with their JSON names.
struct OriginField {
  std::string_view json;
  std::string OriginStep::*member;
};
inline constexpr OriginField kOriginFields[] = {
    {"name", &OriginStep::name},       {"section", &OriginStep::section}, {"contentType", &OriginStep::contentType},
    {"from", &OriginStep::from},       {"date", &OriginStep::date},       {"subject", &OriginStep::subject},
    {"messageId", &OriginStep::messageId},
};

/// "message", "part" or "member": the kind's JSON name.
std::string_view OriginKindName(OriginKind kind);

/// The chain from the input file to one item; empty for the input file itself.
struct IntakeOrigin {
  std::vector<OriginStep> chain;

  /// The same chain with step added inside.
  IntakeOrigin With(OriginStep step) const;
  /// The innermost message the item came with, or null where there is none.
  const OriginStep* Message() const;
  /// One line naming the item inside its input: each member's path, each mailbox
  /// message as "message N" and each part's name (else its section), joined by " > ";
  /// empty for the input file itself.
  std::string Path() const;
};
