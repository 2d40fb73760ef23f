#include "classlib/program_arguments.h"

#include "classlib/cstring.h"

ProgramArguments::ProgramArguments(int argc, const char16_t* const* argv) {
  for (int i = 0; argv && i < argc && argv[i]; ++i) {
    const CString arg{std::u16string(argv[i])};
    m_text.push_back(arg.ToUtf8());
    // ToUtf8 makes a lone surrogate U+FFFD, which does not come back as the unit typed.
    if (i > 0 && !m_refused && CString::FromUtf8(m_text.back()) != arg) m_refused = i;
  }
  for (std::string& text : m_text) m_pointers.push_back(text.data());
  m_pointers.push_back(nullptr);
}

std::string LoneSurrogateText(int argument, const char* why) {
  return "argument " + std::to_string(argument) + " is not valid UTF-16; it holds a lone surrogate, which " + why;
}
