// POSIX: the PostgreSQL server the history tests run against.
#include "tests/history/postgres_server_posix.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/temp_folder.h"

namespace testsupport {

namespace {

// Returns the first line without its newline, or empty when the file is missing or empty; callers
// treat empty as "not there".
std::string ReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// A server of this program's own, when no fixture started one.
struct OwnServer {
  // Runs the script's start command on a fresh temporary folder, and started records whether it
  // exited with 0; the destructor runs stop on the same folder.
  OwnServer() : folder("pg-state") {
    const std::string command = std::string(TALVENOR_PG_SCRIPT) + " start " + folder.path().string();
    started = std::system(command.c_str()) == 0;
  }
  ~OwnServer() {
    const std::string command = std::string(TALVENOR_PG_SCRIPT) + " stop " + folder.path().string();
    if (std::system(command.c_str()) != 0) return;
  }
  TempFolder folder;
  bool started = false;
};

}  // namespace

std::string PostgresSocketDir(std::string& reason) {
  std::string state;
  bool started = true;
  // A state folder named by the fixture's variable wins and counts as started; otherwise one
  // static server is started on the first call only and stopped at program exit.
  if (const char* fixture = std::getenv("TALVENOR_TEST_PG_STATE")) {
    state = fixture;
  } else {
    static OwnServer own;
    state = own.folder.path().string();
    started = own.started;
  }
  if (!started) {
    reason = "the test PostgreSQL server did not start (postgres-server.sh failed)";
    return {};
  }
  // A non-empty "absent" file in the state folder gives the reason no server is available.
  const std::string absent = ReadLine(state + "/absent");
  if (!absent.empty()) {
    reason = absent;
    return {};
  }
  const std::string dir = ReadLine(state + "/socket_dir");
  // The empty dir is returned either way; reason only says why.
  if (dir.empty()) reason = "the test PostgreSQL server's fixture left no socket folder in " + state;
  return dir;
}

std::string FreshPostgresDatabase(std::string& reason, const std::string& user) {
  const std::string dir = PostgresSocketDir(reason);
  if (dir.empty()) return {};
  // Names join the process id and a counter shared by every call, so parallel test processes and
  // repeated calls differ, e.g. history_4242_0 then history_4242_1.
  static std::atomic<int> counter{0};
  const std::string name = "history_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  // Connects as talvenor to create the database, which is then owned by user so that user can make
  // its tables.
  const std::string admin = "postgresql:///postgres?host=" + dir + "&user=talvenor";
  PGconn* conn = PQconnectdb(admin.c_str());
  if (PQstatus(conn) != CONNECTION_OK) {
    reason = std::string("could not reach the test server: ") + PQerrorMessage(conn);
    PQfinish(conn);
    return {};
  }
  PGresult* made = PQexec(conn, ("CREATE DATABASE " + name + " OWNER " + user).c_str());
  const bool ok = PQresultStatus(made) == PGRES_COMMAND_OK;
  if (!ok) reason = std::string("could not make a test database: ") + PQerrorMessage(conn);
  // The result and the connection are freed on both paths before any return.
  PQclear(made);
  PQfinish(conn);
  if (!ok) return {};
  return "postgresql:///" + name + "?host=" + dir + "&user=" + user;
}

bool PostgresRequired() {
  const char* required = std::getenv("TALVENOR_REQUIRE_POSTGRES");
  // Only the exact text "1" counts; unset, "0" or "true" do not.
  return required && std::string(required) == "1";
}

}  // namespace testsupport
