#pragma once

#include <exception>

/// Shows an exception that left a message handler, as the handler's caller would have
/// seen it: exhausted memory the library's out-of-memory text with the exclamation
/// icon, modal to the whole application; any other library exception its own
/// description with the stop icon; one without a description, or not of the library,
/// "Internal application error.". A failure of the report itself is swallowed.
void ReportException(std::exception_ptr error);
