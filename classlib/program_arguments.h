#pragma once

// The program's arguments as its text: the UTF-16 arguments Windows hands wmain and
// wWinMain, turned into the UTF-8 that the options are parsed in on every platform.
// The one conversion of the three programs' entry points.

#include <string>
#include <vector>

class ProgramArguments {
 public:
  /// Converts argv[0..argc). An argument after the program's own name that holds a
  /// lone surrogate has no UTF-8 form that comes back as typed: Refused() names it.
  ProgramArguments(int argc, const char16_t* const* argv);
  ProgramArguments(const ProgramArguments&) = delete;
  ProgramArguments& operator=(const ProgramArguments&) = delete;

  int argc() const { return static_cast<int>(m_text.size()); }
  /// As main receives it: argc() texts and a null after them.
  char** argv() { return m_pointers.data(); }
  const std::vector<std::string>& Text() const { return m_text; }
  /// The first argument (counted from 1) that holds a lone surrogate; 0 when none does.
  int Refused() const { return m_refused; }

 private:
  std::vector<std::string> m_text;
  std::vector<char*> m_pointers;
  int m_refused = 0;
};

/// The line a program says for a refused argument (without its name in front):
/// "argument N is not valid UTF-16; it holds a lone surrogate, which " + why.
std::string LoneSurrogateText(int argument, const char* why = "could not be taken as typed");
