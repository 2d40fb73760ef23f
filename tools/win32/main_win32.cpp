// Windows: the reader's entry point takes its arguments as UTF-16 (wmain) and hands
// them on as UTF-8, as the options are parsed on Linux.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "classlib/cstring.h"
#include "tools/request_reader.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  std::vector<const char*> pointers;
  try {
    for (int i = 0; i < argc; ++i) {
      args.push_back(CString(std::u16string(reinterpret_cast<const char16_t*>(argv[i]))).ToUtf8());
    }
    for (const std::string& arg : args) pointers.push_back(arg.c_str());
  } catch (const std::exception& e) {
    std::cerr << "talvenor-read: " << e.what() << '\n';
    return 1;
  }
  return ReaderMain(argc, pointers.data());
}
