// Windows: the console programs' standard output and standard error, each through a
// buffer of its own whatever the handle is.
#pragma once

/// Gives stdout and stderr a full buffer each, and std::cout a binary stdout with
/// each LF written as CR LF. Call it first in wmain, before any output: the C
/// run-time leaves a character device (NUL, the console) unbuffered and so writes it
/// with one WriteFile per byte, and its text mode writes each line with a WriteFile
/// of its own. The bytes and the flush points stay as they were: std::cout and
/// std::cerr flush where the programs flush them (each record, each message, since
/// std::cerr is unit-buffered and tied to std::cout), and at exit.
void BufferConsoleOutput();
