#pragma once

// The requests of one input as the reader takes them: a request file is itself;
// saved mail, a mailbox or a zip archive gives every request inside it (ReadIntake),
// each found by its bytes, whatever its name, with where it was found. The reader's
// messages and the origin cell of its rows are made here, once for every output.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_cryptic.h"
#include "intake/origin.h"
#include "reader/request_file.h"

/// One thing an input gave.
struct InputItem {
  enum Kind {
    request,  // a request's bytes, to be loaded
    skipped,  // a part or member that is no request and holds none
    failed,   // the input unreadable, a refusal within it, or a request too large
  };
  Kind kind = request;
  /// The input as given ("-": standard input).
  std::string path;
  /// Where inside the input; empty for the input itself.
  IntakeOrigin origin;
  /// request: the bytes, exactly as the attachment or member holds them.
  std::string_view bytes;
  /// failed: the reason, naming the item as Name() does.
  RequestError failure;

  /// How messages name the item: RequestName(path), then " > " and the origin's
  /// path where it lies inside the input ("inbox.mbox > message 2 > ZEMRequest.qrx").
  std::string Name() const;
};

/// Gives each item; false stops the reading of the input (no later item is given).
using InputVisitor = std::function<bool(const InputItem& item)>;

/// Reads the input at path ("-": standard input, read whole up to the size of a
/// message) and gives visit each item in the input's order. A request is told by
/// RequestStartMatches under cipher; the input itself is a request where it is
/// neither mail nor an archive, so that a file that is nothing fails to load as it
/// always has. The input's failures keep the words ReadRequestFile gives (a request
/// file larger than kMaxRequestBytes among them); a refusal inside the input is
/// "NAME: " and its RefusalText, and the rest of the input is still given.
void ReadInput(const std::string& path, ArchiveCryptic& cipher, const InputVisitor& visit);
