#include "ui/qt/dialog_template_qt.h"

#include <cstdlib>
#include <map>

namespace {

const std::map<std::string_view, DWORD>& StyleNames() {
  static const std::map<std::string_view, DWORD> names = {
      {"WS_POPUP", WS_POPUP},           {"WS_CHILD", WS_CHILD},
      {"WS_VISIBLE", WS_VISIBLE},       {"WS_DISABLED", WS_DISABLED},
      {"WS_CAPTION", WS_CAPTION},       {"WS_BORDER", WS_BORDER},
      {"WS_SYSMENU", WS_SYSMENU},       {"WS_THICKFRAME", WS_THICKFRAME},
      {"WS_GROUP", WS_GROUP},           {"WS_TABSTOP", WS_TABSTOP},
      {"WS_MINIMIZEBOX", WS_MINIMIZEBOX}, {"WS_MAXIMIZEBOX", WS_MAXIMIZEBOX},
      {"WS_EX_APPWINDOW", WS_EX_APPWINDOW},
      {"DS_ABSALIGN", DS_ABSALIGN},     {"DS_SETFONT", DS_SETFONT},
      {"DS_MODALFRAME", DS_MODALFRAME}, {"DS_CENTER", DS_CENTER},
      {"DS_CENTERMOUSE", DS_CENTERMOUSE},
      {"ES_AUTOHSCROLL", ES_AUTOHSCROLL}, {"ES_READONLY", ES_READONLY},
      {"BS_PUSHBUTTON", BS_PUSHBUTTON}, {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
      {"BS_GROUPBOX", BS_GROUPBOX},
      {"SS_LEFT", SS_LEFT},             {"SS_CENTER", SS_CENTER},
      {"SS_RIGHT", SS_RIGHT},
  };
  return names;
}

struct Token {
  std::string text;
  bool quoted = false;
};

class LineParser {
 public:
  LineParser(std::string_view line, int number) : m_line(line), m_number(number) { Split(); }

  [[noreturn]] void Fail(const std::string& what) const {
    throw DialogTemplateError("dialog template line " + std::to_string(m_number) + ": " + what);
  }
  bool Empty() const { return m_tokens.empty(); }
  const std::string& Keyword() const { return m_tokens.front().text; }
  /// Checks that the statement has exactly count operands after its keyword.
  void Expect(size_t count) const {
    if (m_tokens.size() != count + 1) {
      Fail(Keyword() + " takes " + std::to_string(count) + " operands, found " + std::to_string(m_tokens.size() - 1));
    }
  }
  long Number(size_t i) const {
    const Token& t = m_tokens[i];
    if (t.quoted || t.text.empty()) Fail("expected a number, found \"" + t.text + "\"");
    char* end = nullptr;
    const long value = std::strtol(t.text.c_str(), &end, 0);
    if (*end != '\0') Fail("expected a number, found \"" + t.text + "\"");
    return value;
  }
  template <typename T>
  T Bounded(size_t i, long low, long high) const {
    const long value = Number(i);
    if (value < low || value > high) Fail("value " + m_tokens[i].text + " out of range");
    return static_cast<T>(value);
  }
  DWORD Flags(size_t i) const {
    const Token& t = m_tokens[i];
    if (t.quoted) Fail("expected style flags, found a text");
    DWORD flags = 0;
    size_t start = 0;
    while (start <= t.text.size()) {
      size_t bar = t.text.find('|', start);
      if (bar == std::string::npos) bar = t.text.size();
      const std::string part = t.text.substr(start, bar - start);
      if (part.empty()) Fail("empty style name in \"" + t.text + "\"");
      auto named = StyleNames().find(part);
      if (named != StyleNames().end()) {
        flags |= named->second;
      } else {
        char* end = nullptr;
        const unsigned long value = std::strtoul(part.c_str(), &end, 0);
        if (*end != '\0' || value > 0xFFFFFFFFul) Fail("unknown style \"" + part + "\"");
        flags |= static_cast<DWORD>(value);
      }
      start = bar + 1;
    }
    return flags;
  }
  CString Text(size_t i) const {
    if (!m_tokens[i].quoted) Fail("expected a quoted text, found " + m_tokens[i].text);
    return CString::FromUtf8(m_tokens[i].text);
  }
  WORD WindowClass(size_t i) const {
    const std::string& name = m_tokens[i].text;
    if (name == "Button") return kButtonClass;
    if (name == "Edit") return kEditClass;
    if (name == "Static") return kStaticClass;
    return Bounded<WORD>(i, 1, 0xFFFF);
  }

 private:
  void Split() {
    size_t i = 0;
    while (i < m_line.size()) {
      const char c = m_line[i];
      if (c == ' ' || c == '\t' || c == '\r') {
        ++i;
      } else if (c == '#') {
        break;
      } else if (c == '"') {
        Token t{{}, true};
        ++i;
        while (true) {
          if (i >= m_line.size()) Fail("text not closed by a quote");
          if (m_line[i] == '"') break;
          if (m_line[i] == '\\' && i + 1 < m_line.size()) ++i;
          t.text += m_line[i++];
        }
        ++i;
        m_tokens.push_back(std::move(t));
      } else {
        Token t;
        while (i < m_line.size() && m_line[i] != ' ' && m_line[i] != '\t' && m_line[i] != '\r' && m_line[i] != '#') {
          t.text += m_line[i++];
        }
        m_tokens.push_back(std::move(t));
      }
    }
    if (!m_tokens.empty() && m_tokens.front().quoted) Fail("a statement starts with a keyword");
  }

  std::string_view m_line;
  int m_number;
  std::vector<Token> m_tokens;
};

}  // namespace

DialogTemplate ParseDialogTemplate(std::string_view text) {
  DialogTemplate tpl;
  bool started = false;
  int number = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const LineParser line(text.substr(start, end - start), ++number);
    start = end + 1;
    if (line.Empty()) continue;
    const std::string& keyword = line.Keyword();
    if (keyword == "DIALOG") {
      if (started) line.Fail("a second DIALOG statement");
      line.Expect(2);
      tpl.id = line.Bounded<UINT>(1, 1, 0xFFFF);
      tpl.language = line.Bounded<WORD>(2, 0, 0xFFFF);
      started = true;
      continue;
    }
    if (!started) line.Fail(keyword + " before the DIALOG statement");
    if (keyword == "HELPID") {
      line.Expect(1);
      tpl.helpId = line.Flags(1);
    } else if (keyword == "STYLE") {
      line.Expect(1);
      tpl.style = line.Flags(1);
    } else if (keyword == "EXSTYLE") {
      line.Expect(1);
      tpl.exStyle = line.Flags(1);
    } else if (keyword == "RECT") {
      line.Expect(4);
      tpl.x = line.Bounded<short>(1, -32768, 32767);
      tpl.y = line.Bounded<short>(2, -32768, 32767);
      tpl.cx = line.Bounded<short>(3, 0, 32767);
      tpl.cy = line.Bounded<short>(4, 0, 32767);
    } else if (keyword == "CAPTION") {
      line.Expect(1);
      tpl.caption = line.Text(1);
    } else if (keyword == "FONT") {
      line.Expect(5);
      tpl.pointSize = line.Bounded<WORD>(1, 1, 0xFFFF);
      tpl.weight = line.Bounded<WORD>(2, 0, 1000);
      tpl.italic = line.Bounded<BYTE>(3, 0, 1);
      tpl.charset = line.Bounded<BYTE>(4, 0, 255);
      tpl.typeface = line.Text(5);
    } else if (keyword == "CONTROL") {
      line.Expect(10);
      DialogControlTemplate c;
      c.windowClass = line.WindowClass(1);
      c.id = line.Bounded<LONG>(2, -1, 0xFFFF);
      c.x = line.Bounded<short>(3, -32768, 32767);
      c.y = line.Bounded<short>(4, -32768, 32767);
      c.cx = line.Bounded<short>(5, 0, 32767);
      c.cy = line.Bounded<short>(6, 0, 32767);
      c.style = line.Flags(7);
      c.exStyle = line.Flags(8);
      c.helpId = line.Flags(9);
      c.text = line.Text(10);
      tpl.controls.push_back(std::move(c));
    } else {
      line.Fail("unknown statement " + keyword);
    }
  }
  if (!started) throw DialogTemplateError("dialog template has no DIALOG statement");
  return tpl;
}
