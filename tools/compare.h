#pragma once

// talvenor-read --compare: two requests read and their comparison printed.

#include <functional>
#include <iosfwd>
#include <string>

#include "machine/machine_tag.h"
#include "reader/compare.h"
#include "reader/record_writer.h"
#include "reader/request_file.h"

/// Reads the request at path ("-" standard input) into tag, as the reader reads each
/// FILE; a failure with the reader's reason for that file.
using RecordReader = std::function<RequestResult(const std::string& path, MachineTag& tag)>;

/// talvenor-read --compare OLD NEW [--json]: reads both with read, prints the
/// comparison through writer and gives VerdictStatus; a file that cannot be read (also
/// one whose read raises) gives its line on err (and what writer writes of a failure,
/// with --json its error object, on out) and status 1.
int RunCompare(const RecordReader& read, const std::string& oldPath, const std::string& newPath,
               const RecordWriter& writer, std::ostream& out, std::ostream& err);
