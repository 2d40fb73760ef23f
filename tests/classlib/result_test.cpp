#include "classlib/result.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "classlib/cstring.h"
#include "tests/support/result_matchers.h"

namespace {

using testing::_;
using testing::Field;
using testing::Gt;
using testing::HasSubstr;
using testing::Not;

struct Reason {
  std::string message;
  ErrorKind kind = ErrorKind::failed;
};

// Half of an even number; an odd one is malformed, a negative one absent.
Result<int, Reason> Half(int n) {
  if (n < 0) return Fail(Reason{"no half below 0", ErrorKind::absent});
  if (n % 2 != 0) return Fail(Reason{"odd: " + std::to_string(n), ErrorKind::malformed});
  return n / 2;
}

Result<void, Reason> Check(bool good) {
  if (!good) return Fail(Reason{"not good"});
  return {};
}

template <class R, class M>
std::string Explain(const M& matcher, const R& result) {
  const testing::Matcher<const R&> typed = matcher;
  testing::StringMatchResultListener listener;
  typed.MatchAndExplain(result, &listener);
  return listener.str();
}

template <class R, class M>
std::string Describe(const M& matcher) {
  return testing::DescribeMatcher<const R&>(matcher);
}

TEST(Result, HoldsTheValueOrTheReason) {
  const Result<int, Reason> value = Half(8);
  EXPECT_TRUE(value.has_value());
  EXPECT_TRUE(static_cast<bool>(value));
  EXPECT_EQ(value.value(), 4);
  EXPECT_EQ(*value, 4);
  EXPECT_EQ(value.value_or(-1), 4);

  const Result<int, Reason> odd = Half(7);
  EXPECT_FALSE(odd.has_value());
  EXPECT_FALSE(static_cast<bool>(odd));
  EXPECT_EQ(odd.value_or(-1), -1);
  EXPECT_EQ(odd.error().message, "odd: 7");
  EXPECT_EQ(odd.error().kind, ErrorKind::malformed);
  EXPECT_EQ(Half(-2).error().kind, ErrorKind::absent);
}

TEST(Result, AValueAndAReasonOfTheSameTypeNeverMeet) {
  const Result<std::string, std::string> value = std::string("x");
  const Result<std::string, std::string> failed = Fail(std::string("x"));
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(*value, "x");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "x");
}

TEST(Result, ReachesIntoAndMovesOutOfWhatItHolds) {
  Result<std::string> text = std::string("abc");
  EXPECT_EQ(text->size(), 3u);
  text->append("d");
  *text += "e";
  EXPECT_EQ(text.value(), "abcde");

  Result<std::unique_ptr<int>, Reason> owned = std::make_unique<int>(5);
  const std::unique_ptr<int> taken = std::move(owned).value();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(*taken, 5);

  Result<int, std::unique_ptr<Reason>> failed = Fail(std::make_unique<Reason>(Reason{"gone"}));
  failed.error()->message += " twice";
  const std::unique_ptr<Reason> reason = std::move(failed).error();
  ASSERT_NE(reason, nullptr);
  EXPECT_EQ(reason->message, "gone twice");
}

TEST(Result, OfVoidSaysOnlyWhetherItWorked) {
  const Result<void, Reason> done = Check(true);
  EXPECT_TRUE(done.has_value());
  EXPECT_TRUE(static_cast<bool>(done));
  const Result<void, Reason> refused = Check(false);
  EXPECT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "not good");
}

TEST(Result, PassesAReasonOnAsItCame) {
  // The default reason is the system's: its number and the file exception's cause.
  auto open = [](int code) -> Result<int> {
    if (code != 0) return Fail(SystemError{code, 7});
    return 3;
  };
  auto twice = [&](int code) -> Result<int> {
    const Result<int> first = open(code);
    if (!first) return Fail(first.error());
    return *first * 2;
  };
  EXPECT_EQ(twice(0).value_or(0), 6);
  const Result<int> failed = twice(13);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().code, 13);
  EXPECT_EQ(failed.error().cause, 7);
}

TEST(ResultDeathTest, AskingForTheSideItDoesNotHoldEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Result<int, Reason> odd = Half(7);
  const Result<int, Reason> even = Half(8);
  const Result<void, Reason> done = Check(true);
  EXPECT_DEATH((void)odd.value(), "");
  EXPECT_DEATH((void)*odd, "");
  EXPECT_DEATH((void)even.error(), "");
  EXPECT_DEATH((void)done.error(), "");
}

TEST(ResultMatchers, MatchTheSideTheyName) {
  EXPECT_THAT(Half(8), Succeeded());
  EXPECT_THAT(Half(7), Not(Succeeded()));
  EXPECT_THAT(Check(true), Succeeded());
  EXPECT_THAT(Check(false), Not(Succeeded()));

  EXPECT_THAT(Half(8), HasValue(4));
  EXPECT_THAT(Half(8), HasValue(Gt(3)));
  EXPECT_THAT(Half(8), Not(HasValue(5)));
  EXPECT_THAT(Half(7), Not(HasValue(_)));

  EXPECT_THAT(Half(7), FailedWith(_));
  EXPECT_THAT(Half(8), Not(FailedWith(_)));
  EXPECT_THAT(Check(false), FailedWith(Field(&Reason::message, "not good")));
  EXPECT_THAT(Half(7), FailedWith(Field(&Reason::kind, ErrorKind::malformed)));
  EXPECT_THAT(Half(-1), Not(FailedWith(Field(&Reason::kind, ErrorKind::malformed))));

  EXPECT_THAT(Half(7), FailedWithMessage("odd: 7"));
  EXPECT_THAT(Half(7), FailedWithMessage(HasSubstr("odd")));
  EXPECT_THAT(Half(7), Not(FailedWithMessage("odd: 9")));
  EXPECT_THAT(Check(true), Not(FailedWithMessage(_)));
}

TEST(ResultMatchers, SayWhyAResultDidNotMatch) {
  using R = Result<int, Reason>;
  struct Case {
    const char* what;
    std::string explained;
    std::string expected;
  } cases[] = {
      {"a failure where a success was wanted", Explain(Succeeded(), Half(7)), "which failed: odd: 7"},
      {"a void failure", Explain(Succeeded(), Check(false)), "which failed: not good"},
      {"a failure where a value was wanted", Explain(HasValue(4), Half(7)), "which failed: odd: 7"},
      {"another value", Explain(HasValue(5), Half(8)), "whose value 4"},
      {"a success where a failure was wanted", Explain(FailedWith(_), Half(8)), "which succeeded"},
      {"another message", Explain(FailedWithMessage("odd: 9"), Half(7)),
       "whose reason odd: 7"},
      {"the default reason by its numbers", Explain(Succeeded(), Result<int>(Fail(SystemError{2, 0}))),
       "which failed: error 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.explained, c.expected) << c.what;

  EXPECT_EQ(Describe<R>(HasValue(4)), "succeeds with a value that is equal to 4");
  EXPECT_EQ(Describe<R>(Not(HasValue(4))), "fails, or succeeds with a value that isn't equal to 4");
  EXPECT_EQ(Describe<R>(FailedWithMessage("odd: 7")),
            "fails with a reason that has a message that is equal to \"odd: 7\"");
  EXPECT_EQ(Describe<R>(Succeeded()), "succeeds");
}

TEST(ResultMatchers, ShowAWideMessageAsUtf8) {
  struct WideReason {
    CString message;
  };
  const Result<int, WideReason> failed = Fail(WideReason{CString(u"Gr\u00fc\u00dfe")});
  EXPECT_THAT(failed, FailedWithMessage("Gr\xc3\xbc\xc3\x9f" "e"));
  EXPECT_EQ(Explain(Succeeded(), failed), "which failed: Gr\xc3\xbc\xc3\x9f" "e");
  EXPECT_EQ(testing::PrintToString(failed), "failed: Gr\xc3\xbc\xc3\x9f" "e");
  EXPECT_EQ(testing::PrintToString(Half(8)), "succeeded: 4");
  EXPECT_EQ(testing::PrintToString(Check(true)), "succeeded");
}

}  // namespace
