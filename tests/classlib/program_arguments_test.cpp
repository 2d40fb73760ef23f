// The one conversion of the Windows entry points: UTF-16 arguments to the program's
// UTF-8 text, lone surrogates refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/program_arguments.h"

namespace {

TEST(ProgramArguments, UnitsBecomeUtf8AndLoneSurrogatesAreRefused) {
  const struct {
    const char* what;
    std::vector<std::u16string> args;
    std::vector<std::string> text;
    int refused;
  } cases[] = {
      {"plain", {u"prog", u"--key", u"J\u00fcrgen.key"}, {"prog", "--key", "J\xc3\xbcrgen.key"}, 0},
      {"a pair beyond the basic plane", {u"prog", u"\U0001F680"}, {"prog", "\xf0\x9f\x9a\x80"}, 0},
      {"an empty argument", {u"prog", u""}, {"prog", ""}, 0},
      {"a lone high surrogate", {u"prog", u"a", std::u16string{u'x', char16_t(0xD800)}}, {}, 2},
      {"a lone low surrogate first", {u"prog", std::u16string{char16_t(0xDC00)}, std::u16string{char16_t(0xD800)}},
       {}, 1},
      {"the pair turned round", {u"prog", std::u16string{char16_t(0xDE80), char16_t(0xD83D)}}, {}, 1},
      {"the program's own name is not an argument", {std::u16string{char16_t(0xD800)}, u"a"}, {"\xef\xbf\xbd", "a"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<const char16_t*> argv;
    for (const std::u16string& arg : c.args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    ProgramArguments args(static_cast<int>(c.args.size()), argv.data());
    EXPECT_EQ(args.Refused(), c.refused);
    ASSERT_EQ(args.argc(), static_cast<int>(c.args.size()));
    EXPECT_EQ(args.argv()[args.argc()], nullptr);
    if (c.refused) continue;
    EXPECT_EQ(args.Text(), c.text);
    for (int i = 0; i < args.argc(); ++i) EXPECT_EQ(std::string(args.argv()[i]), c.text[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(LoneSurrogateText(3), "argument 3 is not valid UTF-16; it holds a lone surrogate, which could not be taken as typed");
}

}  // namespace
