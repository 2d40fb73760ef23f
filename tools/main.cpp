#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>

#include "tools/request_reader.h"

// RunReader reports what it expects on its own; anything that still reaches here
// gets one line and a failure status instead of an abort.
int main(int argc, char** argv) {
  int status = 1;
  try {
    status = RunReader(argc, argv, std::cout, std::cerr);
  } catch (const std::exception& e) {
    const char* what = e.what();
    std::cerr << "talvenor-read: " << (what && *what ? what : "unknown error") << '\n';
    return 1;
  } catch (...) {
    std::cerr << "talvenor-read: unknown error\n";
    return 1;
  }
  // A write error that RunReader saw is reported already; what is still buffered
  // fails only here, at the close.
  if (std::cout.good() && std::fclose(stdout) != 0) {
    std::cerr << "talvenor-read: write error: " << std::strerror(errno) << '\n';
    return 1;
  }
  return status;
}
