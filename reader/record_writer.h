#pragma once

// The output formats of the records read, one writer each: the listing
// (record_listing.cpp) and the JSON lines (record_json.cpp), both walking kRecordItems.
// A new format is one more writer and the option that chooses it.

#include <iosfwd>
#include <string>
#include <vector>

#include "intake/origin.h"
#include "machine/machine_tag.h"
#include "machine/platform.h"
#include "machine/probes.h"
#include "reader/compare.h"
#include "reader/history_report.h"
#include "reader/record_checks.h"

/// What a record's output may hold beside the record; null: left out.
struct RecordAdditions {
  const std::vector<MissingItem>* missing = nullptr;
  const AdapterChoice* adapter = nullptr;
  const std::vector<DoubtfulItem>* doubtful = nullptr;
  const IntakeOrigin* origin = nullptr;             // where inside its input (request_extras.h)
  const std::vector<std::string>* notes = nullptr;  // written where there are some
  const Virtualization* virtualization = nullptr;   // --machine
  const HistoryReport* history = nullptr;           // --history: what it says of the request
};

/// A file that could not be read or loaded: the file as given, the reason as standard
/// error's line says it, the archive's own cause (RequestError::archiveCause) or
/// empty, and whether the file's record was cut off while being written.
struct RecordFailure {
  const std::string& file;
  const std::string& reason;
  const std::string& cause;
  bool cutOff = false;
  const IntakeOrigin* origin = nullptr;  // where inside its input, for a request in saved mail or an archive
};

/// The two records compared and their files as given.
struct ComparedRecords {
  const MachineTag& oldTag;
  const MachineTag& newTag;
  const std::string& oldFile;
  const std::string& newFile;
};

/// One output format. Each call writes whole lines to out; the caller flushes and
/// finds a failed write.
class RecordWriter {
 public:
  virtual ~RecordWriter() = default;
  /// One record (file null: this machine's); first says whether it is the output's
  /// first record.
  virtual void Record(std::ostream& out, const MachineTag& tag, const std::string* file,
                      const RecordAdditions& additions, bool first) const = 0;
  /// A file that gave no record, beside standard error's line (which the caller says);
  /// gives whether it wrote anything, for the caller to flush and check.
  virtual bool Failure(std::ostream& out, const RecordFailure& failure) const = 0;
  /// A part or member of an input that is no request, beside standard error's line;
  /// gives whether it wrote anything.
  virtual bool Skipped(std::ostream& out, const std::string& file, const IntakeOrigin& origin) const = 0;
  /// CompareRecords' result for the two records.
  virtual void Compared(std::ostream& out, const Comparison& comparison, const ComparedRecords& records) const = 0;
};

/// Each field on a line "LABEL: VALUE" (WriteRecordListing, WriteComparisonListing),
/// a blank line between records; a failure adds nothing.
const RecordWriter& ListingWriter();
/// One JSON object per line (WriteRecordJson, ErrorJson, WriteComparisonJson).
const RecordWriter& JsonWriter();
