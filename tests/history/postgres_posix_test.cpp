/*
 * Checks against a live PostgreSQL test server that OpenHistory never puts a password into an
 * error message, whether the password came in a connection string or from the PG environment
 * variables. SetUp asks PostgresSocketDir for the server's socket folder. When there is none, it
 * skips the test, or fails it if TALVENOR_REQUIRE_POSTGRES is 1. TearDown clears the four PG
 * variables that the second test sets, so they cannot reach later tests in the same process. The
 * second test also needs FreshPostgresDatabase to create a database owned by pwuser before the
 * right password can open it.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "history/history.h"
#include "tests/history/postgres_server_posix.h"

namespace {

using Kind = HistoryError::Kind;

// The password put into every failing spec; each message is searched for it and for fragments of
// it.
constexpr const char* kSecret = "Secret-Pw-9";

class PostgresPassword : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    socketDir_ = testsupport::PostgresSocketDir(reason);
    if (socketDir_.empty()) {
      // FAIL ends SetUp before the skip, so a required but absent server becomes a failure rather
      // than a quiet skip.
      if (testsupport::PostgresRequired()) FAIL() << "TALVENOR_REQUIRE_POSTGRES=1 but: " << reason;
      GTEST_SKIP() << reason;
    }
  }
  void TearDown() override {
    // Environment variables are process-wide, so without this the settings of one test would reach
    // every later OpenHistory call in the binary.
    for (const char* name : {"PGHOST", "PGUSER", "PGDATABASE", "PGPASSWORD"}) unsetenv(name);
  }
  std::string socketDir_;
};

// Whatever libpq answers, no message holds the password, in any of its forms.
TEST_F(PostgresPassword, NeverAppearsInAMessage) {
  const std::string database = "postgresql:///postgres?host=" + socketDir_;
  // The four specs fail at different stages: authentication by the server, reaching the socket,
  // parsing the URI, and checking an option.
  const std::string specs[] = {
      database + "&user=pwuser&password=" + kSecret,                        // 1. refused by the server
      "postgresql://pwuser:" + std::string(kSecret) + "@/postgres?host=/nonexistent-folder",  // 2. no server there
      "postgresql://pwuser:Se%zzcret-Pw-9@/postgres?host=" + socketDir_,    // 3. a URI libpq cannot read
      "postgresql://pwuser:" + std::string(kSecret) + "@/postgres?host=" + socketDir_ + "&sslmode=bogus",  // 4.
  };
  for (const std::string& spec : specs) {
    const auto history = OpenHistory(spec);
    ASSERT_FALSE(history) << spec;
    const std::string& message = history.error().message;
    EXPECT_EQ(history.error().kind, Kind::cannotOpen) << message;
    EXPECT_FALSE(message.empty());
    // The mangled form catches a message that quotes the unparsable URI of case 3, and "Secret-Pw"
    // catches a shortened echo.
    for (const char* form : {kSecret, "Se%zzcret-Pw-9", "Secret-Pw"}) {
      EXPECT_EQ(message.find(form), std::string::npos) << message;
    }
  }
}

TEST_F(PostgresPassword, FromTheEnvironmentOnlyWhenAskedAndNeverShown) {
  setenv("PGHOST", socketDir_.c_str(), 1);
  setenv("PGUSER", "pwuser", 1);
  setenv("PGDATABASE", "postgres", 1);
  setenv("PGPASSWORD", kSecret, 1);
  // An empty spec without the option is no database at all.
  const auto unasked = OpenHistory("");
  ASSERT_FALSE(unasked);
  EXPECT_EQ(unasked.error().kind, Kind::cannotOpen);
  // With postgresFromEnvironment set, the same empty spec connects through PGHOST, PGUSER,
  // PGDATABASE and PGPASSWORD; the server's refusal may be quoted, the password may not.
  const auto wrong = OpenHistory("", {.postgresFromEnvironment = true});
  ASSERT_FALSE(wrong);
  EXPECT_NE(wrong.error().message.find("password authentication failed"), std::string::npos)
      << wrong.error().message;
  EXPECT_EQ(wrong.error().message.find(kSecret), std::string::npos) << wrong.error().message;
  // The right password through the variables alone opens a history.
  std::string reason;
  const std::string spec = testsupport::FreshPostgresDatabase(reason, "pwuser");
  ASSERT_FALSE(spec.empty()) << reason;
  setenv("PGDATABASE", spec.substr(spec.find(":///") + 4, spec.find('?') - spec.find(":///") - 4).c_str(), 1);
  // The password this test expects pwuser to have on the test server, unlike kSecret.
  setenv("PGPASSWORD", "Right-Pw-7", 1);
  const auto right = OpenHistory("", {.postgresFromEnvironment = true});
  ASSERT_TRUE(right) << right.error().message;
}

}  // namespace
