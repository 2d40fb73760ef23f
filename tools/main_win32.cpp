// Windows: the reader's entry point takes its arguments as UTF-16 (wmain) and hands
// them on as UTF-8, as the reader's options are parsed on Linux too.
#include <iostream>
#include <string>
#include <vector>

#include "classlib/cstring.h"
#include "tools/request_reader.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  args.reserve(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i) {
    args.push_back(CString(std::u16string(reinterpret_cast<const char16_t*>(argv[i]))).ToUtf8());
  }
  std::vector<const char*> pointers;
  for (const std::string& arg : args) pointers.push_back(arg.c_str());
  return RunReader(argc, pointers.data(), std::cout, std::cerr);
}
