#include "reader/input_requests.h"

#include <limits>
#include <span>
#include <utility>

#include "classlib/file_name.h"
#include "classlib/file_system.h"
#include "classlib/small_file.h"
#include "intake/intake.h"
#include "intake/sniff.h"
#include "reader/heap_budget.h"
#include "reader/read_request.h"

namespace {

// The bytes a request's start is told by (RequestStartMatches); a part or member
// shorter than that could match by chance, so it is taken for a request only where
// it is the input itself, which loads and fails as it always has.
constexpr std::size_t kRequestStart = 12;

bool LooksLikeMailOrArchiveName(std::string_view path) {
  for (const std::string_view suffix : {".eml", ".mbox", ".mbx", ".zip"}) {
    if (EndsWithNoCase(path, suffix)) return true;
  }
  return false;
}

// The input's own failure in the words a request file's read has always had.
std::string InputFailureReason(const std::string& path, const IntakeError& refusal) {
  const std::string name = RequestName(path);
  switch (refusal.what) {
    case IntakeError::cannotRead:
      return ReadFailureReason(name, refusal.read);
    case IntakeError::inputTooLarge:
      if (refusal.limit <= kMaxRequestBytes || !LooksLikeMailOrArchiveName(path)) return TooLargeRequestReason(name);
      break;
    default:
      break;
  }
  return name + ": " + RefusalText(refusal);
}

}  // namespace

std::string InputItem::Name() const {
  const std::string inside = origin.Path();
  return inside.empty() ? RequestName(path) : RequestName(path) + " > " + inside;
}

void ReadInput(const std::string& path, ArchiveCryptic& cipher, const InputVisitor& visit) {
  // No limit, and no refusal left over from an input read before.
  LimitHeapGrowth(std::numeric_limits<std::size_t>::max());
  bool going = true;
  auto fail = [&](IntakeOrigin origin, std::string reason) {
    InputItem item;
    item.kind = InputItem::failed;
    item.path = path;
    item.origin = std::move(origin);
    item.failure.message = std::move(reason);
    going = visit(item);
  };
  const RequestTest test = [&](std::string_view bytes) {
    return bytes.size() >= kRequestStart &&
           RequestStartMatches(std::span(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()), cipher);
  };
  const IntakeSink sink = [&](IntakeItem&& found) {
    if (!going) return;
    InputItem item;
    item.path = path;
    item.origin = std::move(found.origin);
    switch (found.kind) {
      case IntakeItem::request:
        if (item.origin.chain.empty() && found.bytes.size() > kMaxRequestBytes) {
          fail({}, TooLargeRequestReason(RequestName(path)));
          return;
        }
        item.kind = InputItem::request;
        item.bytes = found.bytes;
        break;
      case IntakeItem::skipped:
        item.kind = InputItem::skipped;
        break;
      case IntakeItem::refused:
        item.kind = InputItem::failed;
        item.failure.message = item.Name() + ": " + RefusalText(found.refusal);
        break;
    }
    going = visit(item);
  };

  Result<void, IntakeError> read;
  if (path == "-") {
    // Standard input whole, as for a request, but up to the size of a message: it may
    // be a saved mail or an archive.
    const IntakeLimits limits;
    const FileHandle in = StandardInputFile();
    if (in == kNoFile) return fail({}, "standard input cannot be opened: there is none");
    std::string bytes;
    {
      CMemFile file(1024);
      const SmallFileRead whole = ReadOpenSmallFile(in, limits.messageBytes, SmallFileKind::anyButTerminal, file);
      if (!whole) return fail({}, ReadFailureReason(RequestName(path), whole.error()));
      bytes.assign(reinterpret_cast<const char*>(file.Data()), file.DataSize());
    }
    read = ReadIntakeBytes(std::move(bytes), "", test, sink, limits);
  } else {
    read = ReadIntake(DecodeFileName(path).str(), test, sink);
  }
  if (!read && going) fail({}, InputFailureReason(path, read.error()));
}
