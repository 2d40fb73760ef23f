#pragma once

// What the intake and its readers of mail and archives share, in standard types
// only (the Linux side's files include GLib, whose TRUE and FALSE are macros): the
// bounds, the causes of a refusal, and whether this build reads mail at all.

#include <cstdint>

/// The bounds of one input's read. The defaults are the reader's.
struct IntakeLimits {
  /// A request file (named *.qrx) read whole, as the reader reads one.
  std::uint64_t requestBytes = 16u << 20;
  /// Any other file read whole (a message, an archive), and each message of a mailbox.
  std::uint64_t messageBytes = 64u << 20;
  /// The header of one message or part: every field's name and value together.
  std::uint64_t headerBytes = 1u << 20;
  /// Containers inside containers: multiparts, forwarded messages and archives.
  int depth = 32;
  /// One archive member, uncompressed.
  std::uint64_t memberBytes = 64u << 20;
  /// One archive member, uncompressed, at most this many times the archive's own
  /// size, or expansionFloor where that is more.
  std::uint64_t expansionRatio = 100;
  std::uint64_t expansionFloor = 1u << 20;
  /// Everything unpacked from the archives of one input together.
  std::uint64_t expandedBytes = 256u << 20;
  /// The members of one archive.
  std::uint64_t members = 10000;
};

/// Why something was not read.
enum class IntakeCause {
  cannotRead,        // the input: its read failed (the read's outcome)
  inputTooLarge,     // the input, read whole, passed limit
  messageTooLarge,   // a mailbox's message passed limit
  headerTooLarge,    // a message's or part's header passed limit
  nestedTooDeep,     // a container deeper than limit
  unterminated,      // a message that ends inside a multipart, before its closing boundary
  malformedMessage,  // a message the mail parser took nothing from
  memberTooLarge,    // an archive member passed limit (its size as stored or read)
  expandsTooFar,     // an archive member grew past limit, its share of the archive's size
  archiveTooLarge,   // what this input's archives unpacked passed limit; the rest unread
  tooManyMembers,    // an archive with more members than limit; the rest unread
  encryptedMember,   // an archive member that is enciphered
  damagedArchive,    // the archive reader's error (detail: its words)
  unavailable,       // mail and archives are not read in this build
};

/// True where this build reads mail and archives.
bool MailInputAvailable();
