#include "talvenor_version.h"
#include "ui/afxwin.h"

int main(int argc, char** argv) { return AfxWinMain(argc, argv, talvenor::kVersionText); }
