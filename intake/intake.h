#pragma once

// Takes one input file and yields the candidate requests inside it with their
// origins: a request file is itself; saved mail (a message, a mailbox in the mboxrd
// or mboxo form) gives each of its attachments and non-text parts, however deeply
// nested and forwarded; a zip archive gives its members, members that are mails or
// archives opened in turn. Whether bytes are a request the caller decides, through
// the test it hands in; the rest is reported as skipped, not as an error.
//
// Mail and archives are read on Linux only (intake/linux/, over GMime and
// libarchive); elsewhere a mail, mailbox or archive is refused as a whole with
// `unavailable` ("mail input is not available in this build") and a request file
// still reads as itself.
//
// Every bound below refuses one thing, named with its cause, and nothing else: the
// other messages of a mailbox, parts of a message and members of an archive are
// still yielded.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "classlib/result.h"
#include "classlib/small_file.h"
#include "intake/intake_base.h"
#include "intake/origin.h"

/// Why something was not read.
struct IntakeError {
  using What = IntakeCause;
  using enum IntakeCause;
  IntakeError() = default;
  IntakeError(What why, std::uint64_t bound = 0) : what(why), limit(bound) {}  // NOLINT: a cause is a refusal

  What what = cannotRead;
  /// The bound passed, where the refusal is one.
  std::uint64_t limit = 0;
  /// cannotRead: the small-file read's outcome, or the system's error of a read.
  SmallFileError read;
  /// The library's own words where it gave some.
  std::string detail;
};

/// The refusal as one English sentence without a full stop, such as "the header is
/// larger than 1048576 bytes" or "mail input is not available in this build".
std::string RefusalText(const IntakeError& refusal);

/// One thing found in the input.
struct IntakeItem {
  enum Kind {
    request,  // the test took the bytes for a request (or the input is a request file)
    skipped,  // a candidate the test refused and that holds nothing to open
    refused,  // what a bound or a damage kept from being read
  };
  Kind kind = request;
  IntakeOrigin origin;
  /// request and skipped: the bytes, exactly as the attachment or member holds them.
  std::string bytes;
  /// refused: why.
  IntakeError refusal;
};

/// Tells a request's bytes from anything else; asked once per candidate.
using RequestTest = std::function<bool(std::string_view bytes)>;
using IntakeSink = std::function<void(IntakeItem&& item)>;

/// Reads the input at path (in the file seam's form) and gives sink each item found,
/// in the input's order. The kind of input comes from its content: a file named
/// *.qrx is a request file; a file beginning with "From " a mailbox, read as a stream
/// one message at a time; any other is read whole and is a request if looksLikeRequest
/// says so, else a zip archive by its signature, else a message by its header, else a
/// request file. A candidate the test refuses is opened where it is an archive (or,
/// for an archive member or a part named *.eml, a message or a mailbox), else
/// skipped.
///
/// Fails (cannotRead, inputTooLarge, unavailable) where the input cannot be read as a
/// whole or its kind is not read in this build; the items given before a read failed
/// stay given. Every other refusal is an item.
Result<void, IntakeError> ReadIntake(const std::u16string& path, const RequestTest& looksLikeRequest,
                                       const IntakeSink& sink, const IntakeLimits& limits = {});

/// The same over bytes in memory (a file the caller read, such as standard input),
/// never a mailbox stream: a mailbox is split in memory.
Result<void, IntakeError> ReadIntakeBytes(std::string bytes, std::string_view name,
                                            const RequestTest& looksLikeRequest, const IntakeSink& sink,
                                            const IntakeLimits& limits = {});
