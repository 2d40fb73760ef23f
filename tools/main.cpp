#include <cstdlib>
#include <exception>
#include <iostream>

#include "tools/request_reader.h"

// RunReader reports what it expects on its own; anything that still reaches here
// gets one line and a failure status instead of an abort.
int main(int argc, char** argv) {
  try {
    return RunReader(argc, argv, std::cout, std::cerr);
  } catch (const std::exception& e) {
    const char* what = e.what();
    std::cerr << "talvenor-read: " << (what && *what ? what : "unknown error") << std::endl;
  } catch (...) {
    std::cerr << "talvenor-read: unknown error" << std::endl;
  }
  return EXIT_FAILURE;
}
