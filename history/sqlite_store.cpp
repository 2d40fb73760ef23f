#include <sqlite3.h>

#include <map>

#include "history/history_store.h"
#include "history/private_file.h"

namespace {

using Kind = HistoryError::Kind;

Kind KindOf(int code) {
  switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Kind::locked;
    case SQLITE_FULL: return Kind::full;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return Kind::damaged;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY: return Kind::cannotOpen;
    default: return Kind::failed;
  }
}

std::string Describe(int code) {
  switch (KindOf(code)) {
    case Kind::locked: return "another program holds it and did not let go in time";
    case Kind::full: return "it is full";
    case Kind::damaged: return "it is damaged or no database";
    default: return "";
  }
}

// "$1" ... as SQLite's "?1" ...; the history's statements hold no "$" of their own.
std::string Placeholders(std::string sql) {
  for (char& c : sql) {
    if (c == '$') c = '?';
  }
  return sql;
}

class SqliteStore final : public HistoryStore {
 public:
  SqliteStore(sqlite3* db, std::string path) : m_db(db), m_path(std::move(path)) {}
  ~SqliteStore() override {
    for (auto& [sql, statement] : m_statements) sqlite3_finalize(statement);
    sqlite3_close_v2(m_db);
  }

  Dialect dialect() const override { return Dialect::sqlite; }
  std::string Name() const override { return m_path; }

  HistoryResult<std::vector<SqlRow>> Query(const std::string& sql, const std::vector<SqlValue>& params) override {
    sqlite3_stmt*& statement = m_statements[sql];
    if (!statement) {
      const std::string text = Placeholders(sql);
      const int code = sqlite3_prepare_v3(m_db, text.c_str(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT,
                                          &statement, nullptr);
      if (code != SQLITE_OK) {
        m_statements.erase(sql);
        return Failure(code);
      }
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    for (size_t i = 0; i < params.size(); ++i) {
      const int at = static_cast<int>(i + 1);
      const SqlValue& value = params[i];
      int code = SQLITE_OK;
      if (const auto* number = std::get_if<std::int64_t>(&value)) {
        code = sqlite3_bind_int64(statement, at, *number);
      } else if (const auto* text = std::get_if<std::string>(&value)) {
        code = sqlite3_bind_text64(statement, at, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      } else if (const auto* bytes = std::get_if<std::vector<BYTE>>(&value)) {
        // An empty blob is a blob, not NULL, which sqlite3_bind_blob would make of it.
        code = bytes->empty() ? sqlite3_bind_zeroblob(statement, at, 0)
                              : sqlite3_bind_blob64(statement, at, bytes->data(), bytes->size(), SQLITE_TRANSIENT);
      } else {
        code = sqlite3_bind_null(statement, at);
      }
      if (code != SQLITE_OK) return Failure(code);
    }
    std::vector<SqlRow> rows;
    for (;;) {
      const int code = sqlite3_step(statement);
      if (code == SQLITE_DONE) break;
      if (code != SQLITE_ROW) {
        sqlite3_reset(statement);
        return Failure(code);
      }
      const int columns = sqlite3_column_count(statement);
      SqlRow& row = rows.emplace_back(static_cast<size_t>(columns));
      for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(statement, c)) {
          case SQLITE_INTEGER: row[c] = static_cast<std::int64_t>(sqlite3_column_int64(statement, c)); break;
          case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
            row[c] = std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, c)));
            break;
          }
          case SQLITE_BLOB: {
            const auto* data = static_cast<const BYTE*>(sqlite3_column_blob(statement, c));
            row[c] = std::vector<BYTE>(data, data + sqlite3_column_bytes(statement, c));
            break;
          }
          default: break;
        }
      }
    }
    sqlite3_reset(statement);
    return rows;
  }

  HistoryResult<void> Begin() override { return Exec("BEGIN IMMEDIATE"); }
  HistoryResult<void> Commit() override {
    auto done = Exec("COMMIT");
    if (!done) Rollback();
    return done;
  }
  void Rollback() override {
    if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
  }

  HistoryResult<std::vector<std::string>> Tables() override {
    const auto rows =
        Query("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite!_%' ESCAPE '!' "
              "ORDER BY name",
              {});
    if (!rows) return Fail(rows.error());
    std::vector<std::string> names;
    for (const SqlRow& row : *rows) {
      if (const auto* name = std::get_if<std::string>(&row[0])) names.push_back(*name);
    }
    return names;
  }

  HistoryResult<std::optional<std::int64_t>> ApplicationId() override {
    const auto rows = Query("PRAGMA application_id", {});
    if (!rows) return Fail(rows.error());
    if (rows->empty()) return std::optional<std::int64_t>();
    // The header holds a signed 32-bit value; read it the same way whatever it is.
    const auto* id = std::get_if<std::int64_t>(&(*rows)[0][0]);
    return id ? std::optional<std::int64_t>(*id) : std::optional<std::int64_t>();
  }

  HistoryResult<void> MarkVersion(int version) override {
    if (auto done = Exec("PRAGMA application_id = " + std::to_string(kHistoryApplicationId)); !done) return done;
    return Exec("PRAGMA user_version = " + std::to_string(version));
  }

  HistoryResult<void> PrepareForWriting() override {
    if (auto wal = Exec("PRAGMA journal_mode = WAL"); !wal) return wal;
    return SyncForWal();
  }

  // Under WAL a commit need not wait for the disk: the log is synced at each
  // checkpoint, and a killed process or a crashed system still finds every committed
  // transaction whole or, after a power loss, at worst the last ones undone, never a
  // damaged file. In the other journal modes the full sync stays. A checkpoint every
  // 8,000 pages (32 MiB of log) rather than 1,000: a request dirties about 13 pages,
  // most of them index pages that later requests dirty again, and each checkpoint
  // writes every page back and syncs twice.
  HistoryResult<void> SyncForWal() {
    const auto mode = Query("PRAGMA journal_mode", {});
    if (!mode) return Fail(mode.error());
    const auto* name = mode->empty() ? nullptr : std::get_if<std::string>(&(*mode)[0][0]);
    if (!name || *name != "wal") return {};
    if (auto sync = Exec("PRAGMA synchronous = NORMAL"); !sync) return sync;
    return Exec("PRAGMA wal_autocheckpoint = 8000");
  }

  // Statements without parameters of ours only, never a value from outside.
  HistoryResult<void> Exec(const std::string& sql) {
    const int code = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return Failure(code);
    return {};
  }

  Failed<HistoryError> Failure(int code) const {
    const int extended = sqlite3_extended_errcode(m_db);
    std::string reason = Describe(extended ? extended : code);
    std::string message = m_path + ": " + (reason.empty() ? "" : reason + " (") + sqlite3_errmsg(m_db) +
                          (reason.empty() ? "" : ")");
    return HistoryFailure(KindOf(extended ? extended : code), std::move(message));
  }

 private:
  sqlite3* m_db;
  std::string m_path;
  std::map<std::string, sqlite3_stmt*> m_statements;
};

}  // namespace

HistoryResult<std::unique_ptr<HistoryStore>> OpenSqliteStore(const std::string& path, const HistoryOptions& options) {
  if (auto ready = EnsurePrivateFile(path); !ready) return Fail(ready.error());
  sqlite3* db = nullptr;
  // No SQLITE_OPEN_CREATE: the file is there, made private above; NOFOLLOW refuses a
  // link put in its place meanwhile.
  const int code = sqlite3_open_v2(path.c_str(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX, nullptr);
  if (code != SQLITE_OK) {
    std::string message = path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    sqlite3_close_v2(db);
    return HistoryFailure(KindOf(code), std::move(message));
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, options.waitMilliseconds);
  auto store = std::make_unique<SqliteStore>(db, path);
  if (auto keys = store->Exec("PRAGMA foreign_keys = ON"); !keys) return Fail(keys.error());
  // The anchors' and the hash's indexes take a page each per request, all over the
  // file: a cache of 16 MiB keeps a large history's upper levels in memory.
  if (auto cache = store->Exec("PRAGMA cache_size = -16384"); !cache) return Fail(cache.error());
  if (auto sync = store->SyncForWal(); !sync) return Fail(sync.error());
  if (options.maxPageCount > 0) {
    if (auto limit = store->Exec("PRAGMA max_page_count = " + std::to_string(options.maxPageCount)); !limit) {
      return Fail(limit.error());
    }
  }
  return std::unique_ptr<HistoryStore>(std::move(store));
}
