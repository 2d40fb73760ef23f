#include "tools/compare.h"

#include "reader/read_request.h"

#include <cerrno>
#include <ostream>

#include "classlib/exceptions.h"
#include "reader/failure_text.h"
#include "reader/record_writer.h"
#include "reader/request_file.h"
#include "tools/command_line.h"
#include "tools/console_main.h"

namespace {

// Standard error carries file names from outside: the reader's own line for it.
void SayError(std::ostream& err, const std::string& text) { SayLine(err, "talvenor-read", text); }

RequestResult ReadRecord(const RecordReader& read, const std::string& path, MachineTag& tag) {
  const std::string name = RequestName(path);
  try {
    return read(path, tag);
  } catch (...) {
    return Fail(RaisedFailure(name));
  }
}

}  // namespace

int RunCompare(const RecordReader& read, const std::string& oldPath, const std::string& newPath,
               const RecordWriter& writer, std::ostream& out, std::ostream& err) {
  MachineTag oldTag;
  MachineTag newTag;
  bool ok = true;
  for (const auto& [path, tag] : {std::pair<const std::string&, MachineTag&>(oldPath, oldTag), {newPath, newTag}}) {
    const RequestResult record = ReadRecord(read, path, tag);
    if (record) continue;
    const std::string& reason = record.error().message;
    ok = false;
    SayError(err, reason);
    writer.Failure(out, {path, reason, record.error().archiveCause});
  }
  errno = 0;
  int status = 1;
  if (ok) {
    const Comparison comparison = CompareRecords(oldTag, newTag);
    writer.Compared(out, comparison, {oldTag, newTag, oldPath, newPath});
    status = VerdictStatus(comparison.verdict);
  }
  out.flush();
  if (out) return status;
  SayError(err, WriteErrorReason());
  return 1;
}
