#pragma once

// POSIX: the PostgreSQL server the history tests run against (postgres-server.sh).

#include <string>

namespace testsupport {

/// The folder of the test server's socket, or empty with why in reason. The server is
/// the CTest fixture's (TALVENOR_TEST_PG_STATE names its state folder); run by hand,
/// the test program starts one of its own and stops it at exit.
std::string PostgresSocketDir(std::string& reason);

/// A connection string for a new, empty database on the test server, as user
/// (trusted, but pwuser must give its password); empty with reason when there is no
/// server.
std::string FreshPostgresDatabase(std::string& reason, const std::string& user = "talvenor");

/// Whether TALVENOR_REQUIRE_POSTGRES=1: a missing server then fails the tests.
bool PostgresRequired();

}  // namespace testsupport
