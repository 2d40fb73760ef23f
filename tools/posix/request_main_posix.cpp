#include "tools/request_tool.h"

int main(int argc, char** argv) { return RequestToolMain(argc, argv); }
