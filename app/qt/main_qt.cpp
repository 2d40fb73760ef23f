#include <cstdio>
#include <cstdlib>
#include <exception>

#include "talvenor_version.h"
#include "ui/afxwin.h"

// The dialog shows the failures it expects; anything that still reaches here gets
// one line on standard error and a failure status instead of an abort.
int main(int argc, char** argv) {
  try {
    return AfxWinMain(argc, argv, talvenor::kVersionText);
  } catch (const std::exception& e) {
    const char* what = e.what();
    std::fprintf(stderr, "talvenor: %s\n", what && *what ? what : "unknown error");
  } catch (...) {
    std::fputs("talvenor: unknown error\n", stderr);
  }
  return EXIT_FAILURE;
}
