// Windows: the reader's entry point takes its arguments as UTF-16 (wmain) and hands
// them on as UTF-8, as the options are parsed on Linux; otherwise as main.cpp.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "classlib/cstring.h"
#include "tools/request_reader.h"

int wmain(int argc, wchar_t** argv) {
  int status = 1;
  try {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
      args.push_back(CString(std::u16string(reinterpret_cast<const char16_t*>(argv[i]))).ToUtf8());
    }
    std::vector<const char*> pointers;
    for (const std::string& arg : args) pointers.push_back(arg.c_str());
    status = RunReader(argc, pointers.data(), std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "talvenor-read: " << e.what() << '\n';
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
