#pragma once

// GoogleTest matchers for a Result, so that a test says what it expects of a call and
// a failure shows the reason's words:
//
//   EXPECT_THAT(files.Close(handle), Succeeded());
//   EXPECT_THAT(ReadMemInfo(root), HasValue(HasSubstr("MemAvailable:")));
//   EXPECT_THAT(LoadRequestKey(path), FailedWithMessage(EndsWith(" is missing")));
//   EXPECT_THAT(ReadSystemFile(path, 64), FailedWith(Field(&HostError::kind, ErrorKind::absent)));

#include <gmock/gmock.h>

#include <ostream>
#include <string>
#include <type_traits>
#include <utility>

#include "classlib/cstring.h"
#include "classlib/result.h"

namespace result_matchers {

/// A reason's message, in UTF-8 where it is a CString.
template <class E>
std::string MessageText(const E& reason) {
  if constexpr (requires { reason.message.ToUtf8(); }) {
    return reason.message.ToUtf8();
  } else {
    return std::string(reason.message);
  }
}

/// A reason's words for a test's output: its message where it has one, else the
/// numbers it carries.
template <class E>
std::string ReasonText(const E& reason) {
  if constexpr (requires { reason.message; }) {
    return MessageText(reason);
  } else if constexpr (std::is_convertible_v<const E&, std::string>) {
    return reason;
  } else if constexpr (requires { reason.what; reason.error; }) {
    return "outcome " + std::to_string(static_cast<int>(reason.what)) + ", error " + std::to_string(reason.error);
  } else if constexpr (requires { reason.code; }) {
    return "error " + std::to_string(reason.code);
  } else {
    return testing::PrintToString(reason);
  }
}

/// Matches a Result on one of its sides with a matcher of that side's type: its
/// value (kValue) or its reason.
template <class Inner, bool kValue>
class SideMatcher {
 public:
  explicit SideMatcher(Inner inner) : m_inner(std::move(inner)) {}

  template <class R>
  operator testing::Matcher<R>() const {  // NOLINT: converts as gmock's own matchers do
    using Held = std::decay_t<R>;
    using Side = std::conditional_t<kValue, typename Held::value_type, typename Held::error_type>;
    return testing::Matcher<R>(new Impl<Held, Side>(testing::SafeMatcherCast<const Side&>(m_inner)));
  }

 private:
  template <class Held, class Side>
  class Impl : public testing::MatcherInterface<const Held&> {
   public:
    explicit Impl(testing::Matcher<const Side&> inner) : m_side(std::move(inner)) {}

    bool MatchAndExplain(const Held& result, testing::MatchResultListener* listener) const override {
      if (result.has_value() != kValue) {
        if constexpr (kValue) {
          *listener << "which failed: " << ReasonText(result.error());
        } else {
          *listener << "which succeeded";
        }
        return false;
      }
      testing::StringMatchResultListener inner;
      const bool matched = m_side.MatchAndExplain(Get(result), &inner);
      if constexpr (kValue) {
        *listener << "whose value " << testing::PrintToString(Get(result));
      } else {
        *listener << "whose reason " << ReasonText(Get(result));
      }
      if (!inner.str().empty()) *listener << ", " << inner.str();
      return matched;
    }
    void DescribeTo(std::ostream* os) const override {
      *os << (kValue ? "succeeds with a value that " : "fails with a reason that ");
      m_side.DescribeTo(os);
    }
    void DescribeNegationTo(std::ostream* os) const override {
      *os << (kValue ? "fails, or succeeds with a value that " : "succeeds, or fails with a reason that ");
      m_side.DescribeNegationTo(os);
    }

   private:
    static const Side& Get(const Held& result) {
      if constexpr (kValue) {
        return *result;
      } else {
        return result.error();
      }
    }
    testing::Matcher<const Side&> m_side;
  };

  Inner m_inner;
};

/// Matches a reason whose message (as UTF-8 where it is a CString) matches inner.
MATCHER_P(HasMessage, inner,
          std::string(negation ? "has no message that " : "has a message that ") +
              testing::DescribeMatcher<std::string>(inner)) {
  return testing::ExplainMatchResult(inner, MessageText(arg), result_listener);
}

}  // namespace result_matchers

/// A Result that holds a value (or, for Result<void, E>, says that the call worked).
MATCHER(Succeeded, negation ? "fails" : "succeeds") {
  if (arg.has_value()) return true;
  *result_listener << "which failed: " << result_matchers::ReasonText(arg.error());
  return false;
}

/// A Result that holds a value matching inner (a matcher or a value to compare with).
template <class Inner>
result_matchers::SideMatcher<Inner, true> HasValue(Inner inner) {
  return result_matchers::SideMatcher<Inner, true>(std::move(inner));
}

/// A Result that failed with a reason matching inner.
template <class Inner>
result_matchers::SideMatcher<Inner, false> FailedWith(Inner inner) {
  return result_matchers::SideMatcher<Inner, false>(std::move(inner));
}

/// A Result that failed with a reason whose message matches inner.
template <class Inner>
auto FailedWithMessage(Inner inner) {
  return FailedWith(result_matchers::HasMessage(std::move(inner)));
}

/// How GoogleTest prints a Result in an assertion's output.
template <class T, class E>
void PrintTo(const Result<T, E>& result, std::ostream* os) {
  if (!result.has_value()) {
    *os << "failed: " << result_matchers::ReasonText(result.error());
  } else if constexpr (std::is_void_v<T>) {
    *os << "succeeded";
  } else {
    *os << "succeeded: " << testing::PrintToString(*result);
  }
}
