/*
 * Turns one input, a file or bytes in memory, into a stream of IntakeItems given to the caller's
 * sink. The kind of input is chosen from its name and first bytes. The Intake object serves as the
 * IntakeContents callback that the archive and message readers call back into, so containers nest
 * through Leaf, Open, OpenArchive or OpenMessage, and Leaf again. Its unpacked-byte count is
 * shared by every archive within one input. The test, sink and limits are held by reference and
 * must outlive the Intake, which ReadIntake and ReadIntakeBytes ensure by keeping all of them on
 * their own stack.
 */
#include "intake/intake.h"

#include <algorithm>
#include <utility>

#include "classlib/file_name.h"
#include "intake/containers.h"
#include "intake/mailbox_split.h"
#include "intake/sniff.h"

namespace {

using What = IntakeError::What;

// Builds a whole-input failure; limit is the bound it passed, 0 where there is none.
Failed<IntakeError> Refused(What what, std::uint64_t limit = 0) { return Fail(IntakeError{what, limit}); }

// Wraps a small-file failure as cannotRead. An error of 0 means there is no system error to append
// in ReadFailureText.
Failed<IntakeError> CannotRead(SmallFileError::What what, int error = 0) {
  IntakeError refusal{IntakeError::cannotRead};
  refusal.read = SmallFileError{what, error};
  return Fail(std::move(refusal));
}

// One phrase per kind of failure, followed by the system's text for the error when one was
// recorded.
std::string ReadFailureText(const SmallFileError& read) {
  std::string text;
  switch (read.what) {
    case SmallFileError::missing:
      text = "the file does not exist";
      break;
    case SmallFileError::folder:
      text = "it is a folder";
      break;
    case SmallFileError::notRegular:
      text = "it is not a regular file";
      break;
    case SmallFileError::device:
      text = "it is a device, not a file or a pipe";
      break;
    case SmallFileError::terminal:
      text = "it is a terminal";
      break;
    case SmallFileError::tooLarge:
      text = "it is too large";
      break;
    case SmallFileError::cannotOpen:
      text = "it could not be opened";
      break;
    case SmallFileError::cannotAsk:
      text = "its kind could not be asked";
      break;
    case SmallFileError::cannotRead:
      text = "it could not be read";
      break;
    case SmallFileError::outOfMemory:
      text = "it does not fit in memory";
      break;
  }
  if (read.error != 0) text += ": " + FileErrorText(read.error);
  return text;
}

// The input as a stream through the file seam: a regular file or a pipe.
class InputFile {
 public:
  // The path's kind is asked first so that a folder is refused without being opened; if that
  // question fails, the open goes ahead anyway. The opened handle's kind is then checked again,
  // which also catches a folder, terminal or device that the path check missed.
  Result<void, IntakeError> Open(const std::u16string& path) {
    FileSystem& files = FileSystem::Current();
    if (const Result<FileKind> found = files.PathKind(path); found && *found == FileKind::folder) {
      return CannotRead(SmallFileError::folder);
    }
    FileOpenMode mode;
    mode.read = true;
    mode.inheritable = false;
    mode.share = kShareRead;
    mode.noTerminal = true;
    mode.noWait = true;
    mode.pipeWaitMs = kPipeWriterWaitMs;
    const Result<FileHandle> file = files.Open(path, mode);
    if (!file) {
      const int error = file.error().code;
      // Only a missing file is told apart; every other open error is cannotOpen with its code
      // kept.
      return CannotRead(IsMissingFileError(error) ? SmallFileError::missing : SmallFileError::cannotOpen, error);
    }
    m_file = *file;
    const FileKind kind = files.Kind(m_file).value_or(FileKind::unknown);
    if (kind == FileKind::folder) return CannotRead(SmallFileError::folder);
    if (kind == FileKind::terminal || kind == FileKind::device) return CannotRead(SmallFileError::device);
    return {};
  }
  // Closes only a handle that Open stored, and ignores the close's outcome.
  ~InputFile() {
    if (m_file != kNoFile) (void)FileSystem::Current().Close(m_file);
  }

  /// Appends up to count bytes to bytes; gives how many, 0 at the end.
  Result<std::size_t, IntakeError> Read(std::string& bytes, std::size_t count) {
    // Grows bytes by count and then shrinks it to what was read, so a failed read leaves bytes as
    // it was. For example, with had = 10, count = 65536 and 100 bytes read, the size ends at 110.
    // A pipe whose writer has gone counts as end of input, giving 0.
    const std::size_t had = bytes.size();
    bytes.resize(had + count);
    const Result<std::uint32_t> read =
        FileSystem::Current().Read(m_file, bytes.data() + had, static_cast<std::uint32_t>(count));
    const std::size_t n = read ? *read : 0;
    bytes.resize(had + n);
    if (!read && read.error().code != file_error::kEndOfPipe) {
      return CannotRead(SmallFileError::cannotRead, read.error().code);
    }
    return n;
  }

 private:
  FileHandle m_file = kNoFile;
};

// The most bytes asked for in one read.
constexpr std::size_t kReadBlock = 64 * 1024;

// What the input holds, tested and opened one leaf at a time.
class Intake final : public IntakeContents {
 public:
  Intake(const RequestTest& test, const IntakeSink& sink, const IntakeLimits& limits)
      : m_test(test), m_sink(sink), m_limits(limits) {}

  // The test comes first, so bytes it takes are a request even if they also look like a container.
  // Otherwise a zip is always opened, but a mailbox or message only when it came from an archive
  // or its name ends in .eml. With depth limit 3, a zip at depth 2 is opened and its members
  // arrive at depth 3, where a further container is refused.
  void Leaf(std::string bytes, IntakeOrigin origin, int depth, bool fromArchive) override {
    if (m_test(bytes)) {
      Give(IntakeItem::request, std::move(origin), std::move(bytes));
      return;
    }
    // The name is that of the innermost origin step; an empty chain has no name.
    const std::string_view name = origin.chain.empty() ? std::string_view() : origin.chain.back().name;
    const bool mayBeMail = fromArchive || EndsWithNoCase(name, ".eml");
    const bool container =
        LooksLikeZip(bytes) || (mayBeMail && (LooksLikeMailbox(bytes) || LooksLikeMessage(bytes)));
    if (!container) {
      Give(IntakeItem::skipped, std::move(origin), std::move(bytes));
      return;
    }
    if (depth >= m_limits.depth) {
      Refuse(std::move(origin), IntakeCause::nestedTooDeep, static_cast<std::uint64_t>(m_limits.depth), {});
      return;
    }
    Open(bytes, origin, depth);
  }

  // Every refusal becomes an item, so the other leaves of the same container are still read.
  void Refuse(IntakeOrigin origin, IntakeCause cause, std::uint64_t limit, std::string detail) override {
    IntakeItem item;
    item.kind = IntakeItem::refused;
    item.origin = std::move(origin);
    item.refusal = IntakeError(cause, limit);
    item.refusal.detail = std::move(detail);
    m_sink(std::move(item));
  }

  // The total keeps growing across calls and across archives of the same input; reaching the limit
  // exactly still passes. With a limit of 100, taking 60 and then 40 gives true, and a further 1
  // gives false.
  bool TakeUnpacked(std::uint64_t bytes) override {
    m_unpacked += bytes;
    return m_unpacked <= m_limits.expandedBytes;
  }

  const IntakeLimits& Limits() const override { return m_limits; }

  /// Opens bytes as the container they look like: an archive, a mailbox or a message.
  void Open(std::string_view bytes, const IntakeOrigin& origin, int depth) {
    if (LooksLikeZip(bytes)) {
      OpenArchive(bytes, origin, depth + 1, *this);
    } else if (LooksLikeMailbox(bytes)) {
      MailboxSplitter split(m_limits.messageBytes,
                            [&](MailboxMessage&& message) { Message(std::move(message), origin, depth + 1); });
      split.Feed(bytes);
      split.Finish();
    } else {
      OpenMessage(bytes, origin, 0, depth + 1, *this);
    }
  }

  // An oversized message is refused under its own message step, so its number shows in the origin;
  // the splitter's number is also handed to OpenMessage.
  void Message(MailboxMessage&& message, const IntakeOrigin& origin, int depth) {
    if (message.tooLarge) {
      OriginStep step;
      step.kind = OriginKind::message;
      step.number = message.number;
      Refuse(origin.With(std::move(step)), IntakeCause::messageTooLarge, m_limits.messageBytes, {});
      return;
    }
    OpenMessage(message.bytes, origin, message.number, depth, *this);
  }

  void Give(IntakeItem::Kind kind, IntakeOrigin origin, std::string bytes) {
    IntakeItem item;
    item.kind = kind;
    item.origin = std::move(origin);
    item.bytes = std::move(bytes);
    m_sink(std::move(item));
  }

 private:
  const RequestTest& m_test;
  const IntakeSink& m_sink;
  const IntakeLimits& m_limits;
  // Bytes unpacked so far by all archives of this input.
  std::uint64_t m_unpacked = 0;
};

// A whole input that is no mailbox: a request, an archive, a message or, failing
// all, a request file that the caller will find wrong.
Result<void, IntakeError> TakeWhole(std::string bytes, Intake& intake, const RequestTest& test) {
  // Bytes that are neither a request nor a container are still given as a request, which leaves it
  // to the caller to report it as wrong. A container is refused as a whole where mail input is
  // unavailable, and is otherwise opened at depth 0 with an empty origin.
  if (test(bytes)) {
    intake.Give(IntakeItem::request, {}, std::move(bytes));
    return {};
  }
  const bool container = LooksLikeZip(bytes) || LooksLikeMailbox(bytes) || LooksLikeMessage(bytes);
  if (!container) {
    intake.Give(IntakeItem::request, {}, std::move(bytes));
    return {};
  }
  if (!MailInputAvailable()) return Refused(IntakeError::unavailable);
  intake.Open(bytes, {}, 0);
  return {};
}

}  // namespace

std::string RefusalText(const IntakeError& refusal) {
  // The limit is formatted once for every cause, even those whose text does not use it.
  const std::string limit = std::to_string(refusal.limit);
  std::string text;
  switch (refusal.what) {
    case IntakeError::cannotRead:
      text = ReadFailureText(refusal.read);
      break;
    case IntakeError::inputTooLarge:
      text = "the file is larger than " + limit + " bytes";
      break;
    case IntakeError::messageTooLarge:
      text = "the message is larger than " + limit + " bytes";
      break;
    case IntakeError::headerTooLarge:
      text = "the header is larger than " + limit + " bytes";
      break;
    case IntakeError::nestedTooDeep:
      text = "it is nested more than " + limit + " containers deep";
      break;
    case IntakeError::unterminated:
      text = "the message ends before its multipart's closing boundary";
      break;
    case IntakeError::malformedMessage:
      text = "the message could not be parsed";
      break;
    case IntakeError::memberTooLarge:
      text = "the member is larger than " + limit + " bytes uncompressed";
      break;
    case IntakeError::expandsTooFar:
      text = "the member expands past " + limit + " bytes, too far for the archive's size";
      break;
    case IntakeError::archiveTooLarge:
      text = "the archives unpack to more than " + limit + " bytes; the members from here on were not read";
      break;
    case IntakeError::tooManyMembers:
      text = "the archive has more than " + limit + " members; the members from here on were not read";
      break;
    case IntakeError::encryptedMember:
      text = "the member is encrypted";
      break;
    case IntakeError::damagedArchive:
      text = "the archive is damaged";
      break;
    case IntakeError::unavailable:
      text = "mail input is not available in this build";
      break;
  }
  // The library's detail follows a colon, as in "the archive is damaged: " plus its words.
  if (!refusal.detail.empty()) text += ": " + refusal.detail;
  return text;
}

Result<void, IntakeError> ReadIntake(const std::u16string& path, const RequestTest& looksLikeRequest,
                                       const IntakeSink& sink, const IntakeLimits& limits) {
  Intake intake(looksLikeRequest, sink, limits);
  // A .qrx name decides by itself: the file is read whole up to requestBytes and given as a
  // request without asking the test.
  if (EndsWithNoCase(EncodeFileName(path), ".qrx")) {
    CMemFile bytes;
    if (const SmallFileRead read = ReadSmallFile(path, limits.requestBytes, SmallFileKind::fileOrPipe, bytes); !read) {
      if (read.error().what == SmallFileError::tooLarge) return Refused(IntakeError::inputTooLarge, limits.requestBytes);
      return CannotRead(read.error().what, read.error().error);
    }
    intake.Give(IntakeItem::request, {}, std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.DataSize()));
    return {};
  }

  InputFile input;
  if (Result<void, IntakeError> opened = input.Open(path); !opened) return opened;
  std::string bytes;
  // Enough to tell a mailbox's first line.
  while (bytes.size() < 5) {
    const Result<std::size_t, IntakeError> read = input.Read(bytes, kReadBlock);
    if (!read) return Fail(read.error());
    if (*read == 0) break;
  }

  if (LooksLikeMailbox(bytes)) {
    if (!MailInputAvailable()) return Refused(IntakeError::unavailable);
    // One message in memory at a time, whatever the mailbox's size.
    MailboxSplitter split(limits.messageBytes,
                          [&](MailboxMessage&& message) { intake.Message(std::move(message), {}, 1); });
    // Each block is fed and then cleared, so memory stays bounded by the splitter's per-message
    // limit rather than by the file's size. Messages arrive at depth 1, and Finish gives the last
    // one.
    for (;;) {
      split.Feed(bytes);
      bytes.clear();
      const Result<std::size_t, IntakeError> read = input.Read(bytes, kReadBlock);
      if (!read) return Fail(read.error());
      if (*read == 0) break;
    }
    split.Finish();
    return {};
  }

  for (;;) {
    // Reading stops at messageBytes + 1, which is just enough to see the limit passed. With
    // messageBytes = 100 and 5 bytes held, want is 96, giving 101 bytes, which the next pass
    // refuses. A file of exactly 100 bytes reads 95, then 0, and passes. This check also catches a
    // first read that went past the limit.
    if (bytes.size() > limits.messageBytes) return Refused(IntakeError::inputTooLarge, limits.messageBytes);
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kReadBlock, limits.messageBytes + 1 - bytes.size()));
    const Result<std::size_t, IntakeError> read = input.Read(bytes, want);
    if (!read) return Fail(read.error());
    if (*read == 0) break;
  }
  return TakeWhole(std::move(bytes), intake, looksLikeRequest);
}

Result<void, IntakeError> ReadIntakeBytes(std::string bytes, std::string_view name,
                                            const RequestTest& looksLikeRequest, const IntakeSink& sink,
                                            const IntakeLimits& limits) {
  Intake intake(looksLikeRequest, sink, limits);
  // Matches ReadIntake: a .qrx name skips both the test and any size bound.
  if (EndsWithNoCase(name, ".qrx")) {
    intake.Give(IntakeItem::request, {}, std::move(bytes));
    return {};
  }
  // A mailbox is not streamed here; it reaches the splitter whole through TakeWhole and Open,
  // within this one size bound.
  if (bytes.size() > limits.messageBytes) return Refused(IntakeError::inputTooLarge, limits.messageBytes);
  return TakeWhole(std::move(bytes), intake, looksLikeRequest);
}
