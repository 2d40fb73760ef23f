#include "tools/request_reader.h"

int main(int argc, char** argv) { return ReaderMain(argc, argv); }
