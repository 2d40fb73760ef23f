#pragma once

#include <filesystem>

/// The full path of the running executable (from /proc/self/exe on Linux, from
/// GetModuleFileNameW on Windows); empty when unknown.
std::filesystem::path ProgramPath();
/// The folder of the running executable; empty when unknown.
std::filesystem::path ProgramDirectory();
