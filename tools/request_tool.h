#pragma once

#include <iosfwd>
#include <string_view>

#include "classlib/cstring.h"

/// True when text is valid UTF-8, that is when it comes through UTF-16 and back
/// unchanged: nothing in it would become a replacement character.
bool IsValidUtf8(std::string_view text);

/// The command line of talvenor-request:
///   talvenor-request --name NAME --company COMPANY [--output PATH] [--key FILE] [--quiet]
/// writes a request for this machine as the dialog's save command does, with its
/// checks and texts: its messages go to err as lines "talvenor-request: <text>", and
/// on success the final message, the full path in it, goes to out (nothing with
/// --quiet). Gives 0 when the request was written; 1 when it could not be ("Could not
/// open file." and "Error writing SoftKey request file." with the system's reason, or
/// the failure's own text), also when out failed; 2 for bad usage: an argument that is
/// not valid UTF-8, an empty name or company ("Required Data Is Missing."), or a
/// request key setting problem.
int RunRequestTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

/// The same with the arguments in UTF-16, as Windows hands them to wmain; an argument
/// that holds a lone surrogate is refused (status 2), as one that is not UTF-8 is.
int RunRequestTool(int argc, const char16_t* const* argv, std::ostream& out, std::ostream& err);

/// The program: RunRequestTool over standard output and standard error, with anything
/// that still escapes it reported as one line and status 1, and the final close of
/// standard output checked ("write error: <reason>", status 1).
int RequestToolMain(int argc, const char* const* argv);
int RequestToolMain(int argc, const char16_t* const* argv);
