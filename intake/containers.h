#pragma once

// The seam between the portable intake and the readers of mail and archives, which
// only the Linux side has (linux/message_linux.cpp over GMime, linux/archive_linux.cpp
// over libarchive); the other sides refuse with `unavailable`.

#include <cstdint>
#include <string>
#include <string_view>

#include "intake/intake_base.h"
#include "intake/origin.h"

/// What a container reader gives back: each leaf it finds, to be tested and perhaps
/// opened in turn, and each refusal.
class IntakeContents {
 public:
  virtual ~IntakeContents() = default;
  /// A leaf found at depth (the containers around it): an attachment, a non-text
  /// part or an archive member. fromArchive: a member, which may be a mail by its
  /// content alone.
  virtual void Leaf(std::string bytes, IntakeOrigin origin, int depth, bool fromArchive) = 0;
  /// What at origin is refused for cause: limit the bound it passed, detail the
  /// library's words.
  virtual void Refuse(IntakeOrigin origin, IntakeCause cause, std::uint64_t limit = 0, std::string detail = {}) = 0;
  /// Counts bytes unpacked from an archive against the input's whole allowance;
  /// false once it is spent.
  virtual bool TakeUnpacked(std::uint64_t bytes) = 0;
  virtual const IntakeLimits& Limits() const = 0;
};

/// Parses one message's bytes and gives contents each of its leaves with origin
/// extended by the message and the part, or the refusal of the message or the part.
/// depth: the containers around the message.
void OpenMessage(std::string_view bytes, const IntakeOrigin& origin, std::uint64_t number, int depth,
                 IntakeContents& contents);

/// Reads one zip archive's members in memory and gives contents each regular file's
/// bytes with origin extended by the member's path; never writes anything to disk.
void OpenArchive(std::string_view bytes, const IntakeOrigin& origin, int depth, IntakeContents& contents);
