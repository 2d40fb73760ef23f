#include "tools/command_line.h"

#include <cerrno>
#include <ostream>

#include <CLI/CLI.hpp>

#include "tools/console_main.h"
#include "reader/json_text.h"

bool CommandLine::NamesAnOption(std::string_view arg) const {
  for (const std::string_view option : options) {
    if (arg == option) return true;
    const bool isLong = option.starts_with("--");
    if (isLong && arg.size() > option.size() && arg.starts_with(option) && arg[option.size()] == '=') return true;
    if (!isLong && arg.size() > option.size() && arg.starts_with(option)) return true;
  }
  return false;
}

void SayLine(std::ostream& err, const char* program, const std::string& text) {
  err << program << ": " << TerminalText(text) << '\n';
  err.flush();
}

void CommandLine::Say(std::ostream& err, const std::string& text) const { SayLine(err, program, text); }

int CommandLine::Parse(CLI::App& app, int argc, const char* const* argv, std::ostream& out,
                       std::ostream& err) const {
  auto among = [](const std::vector<std::string_view>& list, std::string_view arg) {
    for (const std::string_view option : list) {
      if (arg == option) return true;
    }
    return false;
  };
  auto usage = [&](const std::string& text) {
    Say(err, text + " (see " + program + " --help)");
    return 2;
  };
  // Help and version go to out; 1 when out could not take them.
  auto show = [&](const std::string& text) {
    errno = 0;
    out << text << std::flush;
    if (out) return 0;
    Say(err, WriteErrorReason());
    return 1;
  };
  auto empty = [&](std::string_view option) {
    return usage(std::string(option) + " takes a value, and the value given is empty");
  };

  // CLI11 wants the arguments last first.
  std::vector<std::string> args;
  int optionsEnd = argc;  // at "--", after which every argument is a file
  for (int i = 1; i < optionsEnd; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") {
      optionsEnd = i;
      break;
    }
    if (among(valueOptions, arg) && i + 1 < argc) {
      const std::string_view value = argv[i + 1];
      if (NamesAnOption(value)) {
        return usage(std::string(arg) + " takes a value, and " + std::string(value) +
                     " is an option; to mean the text, write " + std::string(arg) + "=" + std::string(value));
      }
      if (value.empty() && among(nonEmptyOptions, arg)) return empty(arg);
      ++i;
      continue;
    }
    const auto equals = arg.find('=');
    if (arg.starts_with("--") && equals != std::string_view::npos && equals + 1 == arg.size() &&
        among(valueOptions, arg.substr(0, equals))) {
      if (among(nonEmptyOptions, arg.substr(0, equals))) return empty(arg.substr(0, equals));
    }
  }
  for (int i = argc - 1; i > 0; --i) {
    const std::string arg = argv[i];
    const auto equals = arg.find('=');
    const bool spelledEmpty = i < optionsEnd && arg.starts_with("--") && equals + 1 == arg.size() &&
                              among(valueOptions, std::string_view(arg).substr(0, equals));
    if (spelledEmpty) {
      args.emplace_back();
      args.push_back(arg.substr(0, equals));
    } else {
      args.push_back(arg);
    }
  }

  try {
    app.parse(std::move(args));
  } catch (const CLI::CallForHelp&) {
    return show(app.help());
  } catch (const CLI::CallForAllHelp&) {
    return show(app.help("", CLI::AppFormatMode::All));
  } catch (const CLI::CallForVersion& e) {
    return show(std::string(e.what()) + '\n');
  } catch (const CLI::ParseError& e) {
    return usage(e.what());
  }
  std::vector<std::string> extras = app.remaining();
  // CLI11 hands on the "--" that ended the options; it is no argument of its own.
  std::erase(extras, std::string("--"));
  if (!extras.empty()) {
    const std::string& first = extras.front();
    if (first.size() > 1 && first.starts_with('-')) return usage("unknown option " + first);
    return usage("unexpected argument " + first);
  }
  return -1;
}
