#pragma once

#include <filesystem>

/// The folder of the running executable, from /proc/self/exe; empty when unknown.
std::filesystem::path ProgramDirectory();
