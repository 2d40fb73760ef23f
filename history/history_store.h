#pragma once

// What the history asks of a database, the same of SQLite and of PostgreSQL: statements
// with bound parameters only, and transactions. The backends (sqlite_store.cpp,
// postgres_store.cpp) turn their own failures into HistoryError here, once.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "classlib/types.h"
#include "history/history_types.h"

/// A parameter or a cell: NULL, a 64-bit integer, a UTF-8 text or bytes.
using SqlValue = std::variant<std::monostate, std::int64_t, std::string, std::vector<BYTE>>;
using SqlRow = std::vector<SqlValue>;

class HistoryStore {
 public:
  enum class Dialect { sqlite, postgres };

  virtual ~HistoryStore() = default;
  virtual Dialect dialect() const = 0;
  /// How messages name the database: the file's path, or the server's database.
  virtual std::string Name() const = 0;

  /// Runs sql, whose parameters are written $1, $2, ..., with params bound to them;
  /// gives the rows it yields.
  virtual HistoryResult<std::vector<SqlRow>> Query(const std::string& sql, const std::vector<SqlValue>& params) = 0;
  /// A transaction that will write: taken at once, so that two writers wait for each
  /// other at the start rather than fail at the end.
  virtual HistoryResult<void> Begin() = 0;
  virtual HistoryResult<void> Commit() = 0;
  /// Ends the open transaction, if any, keeping nothing of it.
  virtual void Rollback() = 0;

  /// The tables of the database's own schema, by name.
  virtual HistoryResult<std::vector<std::string>> Tables() = 0;
  /// The file's application id, where the database has one (SQLite).
  virtual HistoryResult<std::optional<std::int64_t>> ApplicationId() = 0;
  /// Begins the transaction in which the schema is made or upgraded; a second maker
  /// doing the same waits for it.
  virtual HistoryResult<void> BeginSchemaChange() { return Begin(); }
  /// Marks the schema version in the database's own header, where it has one.
  virtual HistoryResult<void> MarkVersion(int /*version*/) { return {}; }
  /// Called once the schema is known to be ours, before the first change.
  virtual HistoryResult<void> PrepareForWriting() { return {}; }
};

/// Opens the SQLite file at path (sqlite_store.cpp).
HistoryResult<std::unique_ptr<HistoryStore>> OpenSqliteStore(const std::string& path, const HistoryOptions& options);
/// Connects to the PostgreSQL database of the connection string spec, "" for the PG*
/// variables alone (postgres_store.cpp).
HistoryResult<std::unique_ptr<HistoryStore>> OpenPostgresStore(const std::string& spec, const HistoryOptions& options);

/// Checks that the store holds this history (or nothing) and makes or upgrades its
/// schema (schema.cpp).
HistoryResult<void> PrepareSchema(HistoryStore& store);

/// The application id that marks a SQLite file as a history ("TvHi"), and the text
/// the meta table holds as the application in either database.
inline constexpr std::int64_t kHistoryApplicationId = 0x54764869;
inline constexpr const char* kHistoryApplication = "talvenor request history";
/// The schema version this build writes.
inline constexpr int kSchemaVersion = 2;

/// Fails with kind and message.
inline Failed<HistoryError> HistoryFailure(HistoryError::Kind kind, std::string message) {
  return Fail(HistoryError{kind, std::move(message)});
}
