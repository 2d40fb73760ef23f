#pragma once

/// Raises CMemoryException. For the files that exceptions.h itself builds on
/// (cstring.cpp), so that they report a failed allocation without including it.
[[noreturn]] void ThrowMemoryException();
