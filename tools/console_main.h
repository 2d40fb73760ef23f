#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

/// The reason of a failed write to an output stream, from errno where the stream's
/// last write set it (clear errno before writing).
inline std::string WriteErrorReason() {
  return std::string("write error: ") + (errno ? std::strerror(errno) : "the output stream failed");
}

/// Runs the body of a command-line program, which writes to std::cout and std::cerr
/// and gives the exit status, and gives that status. Whatever escapes the body
/// becomes one line "program: what" on standard error and status 1. Output still
/// buffered that fails only when standard output is flushed at the end does the same
/// as "program: write error: reason"; a write error the body saw it has reported
/// itself. A standard output that was closed before the start fails only a program
/// that wrote to it.
template <typename Body>
int RunConsoleProgram(const char* program, Body&& body) {
  int status = 1;
  try {
    status = body();
  } catch (const std::exception& e) {
    const char* what = e.what();
    std::cerr << program << ": " << (what && *what ? what : "unknown error") << '\n';
    return 1;
  } catch (...) {
    std::cerr << program << ": unknown error\n";
    return 1;
  }
  if (std::cout.good()) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
    // Closing a standard output that was never open gives EBADF, whatever it held.
    if (!flushed || (std::fclose(stdout) != 0 && errno != EBADF)) {
      std::cerr << program << ": write error: " << std::strerror(errno) << '\n';
      return 1;
    }
  }
  return status;
}
