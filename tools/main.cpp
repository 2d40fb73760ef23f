#include <iostream>

#include "tools/request_reader.h"

int main(int argc, char** argv) { return RunReader(argc, argv, std::cout, std::cerr); }
