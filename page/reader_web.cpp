// The reader's page calls the command-line reader itself: RunReader over text
// streams, on files the page has put into the browser's memory file system.

#include <sstream>
#include <string>
#include <vector>

#include <emscripten/emscripten.h>

#include "tools/request_reader.h"

namespace {

std::string g_out;
std::string g_err;

}  // namespace

extern "C" {

/// Runs talvenor-read with the arguments after the program's name, given as count
/// texts one after another, each ended by a zero byte. Gives its exit status; what
/// it printed stays for tv_out and tv_err until the next run.
EMSCRIPTEN_KEEPALIVE int tv_run(const char* args, int count) {
  std::vector<std::string> words{"talvenor-read"};
  for (int i = 0; i < count; ++i) {
    words.emplace_back(args);
    args += words.back().size() + 1;
  }
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  std::ostringstream out;
  std::ostringstream err;
  int status = 1;
  try {
    status = RunReader(static_cast<int>(argv.size()), argv.data(), out, err);
  } catch (const std::exception& e) {
    err << "talvenor-read: " << e.what() << '\n';
  } catch (...) {
    err << "talvenor-read: unknown error\n";
  }
  g_out = out.str();
  g_err = err.str();
  return status;
}

EMSCRIPTEN_KEEPALIVE const char* tv_out() { return g_out.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* tv_err() { return g_err.c_str(); }

}  // extern "C"
