#pragma once

// What talvenor-read and talvenor-request share about their command lines: values
// that look like options, empty values, the option parser's errors said as the
// programs say their own, and the lines both say on standard error.

#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

/// The line "program: text" on err, flushed; text escaped as TerminalText does, so
/// that no name from outside steers the terminal and each byte that is not UTF-8
/// shows as \udcXX.
void SayLine(std::ostream& err, const char* program, const std::string& text);

/// One program's command line, checked and parsed in the same way for both.
struct CommandLine {
  const char* program;
  /// The options that take a value, as a value may follow them separately
  /// ("--name", "-o").
  std::vector<std::string_view> valueOptions;
  /// Those of valueOptions whose value may not be empty (paths).
  std::vector<std::string_view> nonEmptyOptions;
  /// Every option of the program, help and version among them.
  std::vector<std::string_view> options;

  /// True when arg would be taken for one of options if it stood alone: the option
  /// itself, "--long=...", or a short option with more after it ("-ofile").
  bool NamesAnOption(std::string_view arg) const;

  /// Parses argv with app. A value given separately that names one of the options
  /// ("--name --quiet") is refused; "--name=--quiet" means it as it stands. An empty
  /// value ("--key=" or "--key ''") of an option in nonEmptyOptions is refused; of
  /// another, "--name=" gives the empty value it spells (CLI11 alone would take the
  /// next argument for it). An argument app does not know
  /// is named first, before any missing option. Help and version go to out. Gives -1
  /// when the command line is good and the program goes on; otherwise the exit
  /// status: 0 after help or version, 1 when out could not take them, 2 for bad
  /// usage, with one line "program: <what>" on err. app must allow extras.
  int Parse(CLI::App& app, int argc, const char* const* argv, std::ostream& out, std::ostream& err) const;

  /// The line "program: text" on err, text escaped as TerminalText does.
  void Say(std::ostream& err, const std::string& text) const;
};
