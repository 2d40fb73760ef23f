// Windows: the console programs' standard output and standard error, each through a
// buffer of its own whatever the handle is.
#pragma once

/// Gives stdout and stderr a full buffer each. Call it first in wmain, before any
/// output: the C run-time leaves a character device (NUL, the console) unbuffered
/// and so writes it with one WriteFile per byte. The bytes, the text mode's CRLF and
/// the flush points stay the C run-time's: std::cout and std::cerr flush where the
/// programs flush them (each record, each message, since std::cerr is unit-buffered
/// and tied to std::cout), and at exit.
void BufferConsoleOutput();
