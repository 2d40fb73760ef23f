/*
 * Implements HistoryStore over one libpq connection. OpenPostgresStore builds a SecretScrubber
 * from the connection string before connecting, then sets the session's encoding and lock wait;
 * from then on the store owns the connection and closes it when destroyed. Query prepares each
 * distinct SQL text once and runs it with parameters and results in binary format, turning each
 * cell back into a SqlValue by its column type. Every failure goes through Failure, which frees
 * the result, picks a Kind from the connection state or the SQLSTATE, and masks passwords in the
 * message.
 */
#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "history/history_store.h"
#include "history/secret_scrub.h"

namespace {

using Kind = HistoryError::Kind;

// Type ids of the server's catalogue (pg_type), fixed since PostgreSQL 7.
constexpr Oid kBool = 16, kBytea = 17, kName = 19, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25;

// rfind(prefix, 0) == 0 is a prefix test, so any code of class 53 gives full and any of class 08
// gives cannotOpen. A null state, where there was no result, reads as empty and falls through to
// failed.
Kind KindOf(const char* state) {
  const std::string code = state ? state : "";
  if (code == "55P03" || code == "40P01" || code == "57014") return Kind::locked;
  if (code.rfind("53", 0) == 0) return Kind::full;
  if (code == "XX001" || code == "XX002") return Kind::damaged;
  if (code.rfind("08", 0) == 0) return Kind::cannotOpen;
  return Kind::failed;
}

// libpq's messages end in a line feed, so trailing line feeds and spaces are cut to let the text
// sit inside a longer message; null gives an empty string.
std::string Trimmed(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// Reads a binary-format integer of any width, sign-extended from the top bit of its first byte.
// The bytes FF FE (length 2) start from all ones and end as -2; a one-byte bool 01 gives 1.
std::int64_t BigEndian(const char* data, int length) {
  std::uint64_t value = (length > 0 && (data[0] & 0x80)) ? ~std::uint64_t{0} : 0;
  for (int i = 0; i < length; ++i) value = value << 8 | static_cast<unsigned char>(data[i]);
  return static_cast<std::int64_t>(value);
}

class PostgresStore final : public HistoryStore {
 public:
  PostgresStore(PGconn* conn, SecretScrubber scrubber) : m_conn(conn), m_scrubber(std::move(scrubber)) {}
  ~PostgresStore() override { PQfinish(m_conn); }

  Dialect dialect() const override { return Dialect::postgres; }
  std::string Name() const override { return std::string("PostgreSQL database ") + PQdb(m_conn); }

  HistoryResult<std::vector<SqlRow>> Query(const std::string& sql, const std::vector<SqlValue>& params) override {
    const size_t count = params.size();
    std::vector<Oid> types(count);
    std::vector<std::string> held(count);
    std::vector<const char*> values(count);
    std::vector<int> lengths(count);
    // Format 1 sends every parameter in binary: an integer as its eight bytes, most significant
    // first, and a text or bytes as they are. A NULL keeps type 0, so the server infers its type.
    std::vector<int> formats(count, 1);
    for (size_t i = 0; i < count; ++i) {
      const SqlValue& value = params[i];
      if (const auto* number = std::get_if<std::int64_t>(&value)) {
        types[i] = kInt8;
        for (int b = 7; b >= 0; --b) held[i].push_back(static_cast<char>(static_cast<std::uint64_t>(*number) >> (8 * b)));
      } else if (const auto* text = std::get_if<std::string>(&value)) {
        types[i] = kText;
        held[i] = *text;
      } else if (const auto* bytes = std::get_if<std::vector<BYTE>>(&value)) {
        types[i] = kBytea;
        held[i].assign(bytes->begin(), bytes->end());
      } else {
        values[i] = nullptr;
        continue;
      }
      values[i] = held[i].data();
      lengths[i] = static_cast<int>(held[i].size());
    }
    // Statements are cached by SQL text for the connection's life and named by the count so far. A
    // failed prepare caches nothing, so the next try reuses the same name.
    auto found = m_statements.find(sql);
    if (found == m_statements.end()) {
      const std::string name = "talvenor_" + std::to_string(m_statements.size());
      PGresult* prepared = PQprepare(m_conn, name.c_str(), sql.c_str(), static_cast<int>(count), types.data());
      if (PQresultStatus(prepared) != PGRES_COMMAND_OK) return Failure(prepared);
      PQclear(prepared);
      found = m_statements.emplace(sql, name).first;
    }
    PGresult* result = PQexecPrepared(m_conn, found->second.c_str(), static_cast<int>(count), values.data(),
                                      lengths.data(), formats.data(), 1);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) return Failure(result);
    std::vector<SqlRow> rows(static_cast<size_t>(PQntuples(result)));
    const int columns = PQnfields(result);
    for (size_t r = 0; r < rows.size(); ++r) {
      SqlRow& row = rows[r];
      row.resize(static_cast<size_t>(columns));
      for (int c = 0; c < columns; ++c) {
        const int at = static_cast<int>(r);
        if (PQgetisnull(result, at, c)) continue;
        const char* data = PQgetvalue(result, at, c);
        const int length = PQgetlength(result, at, c);
        // The trailing 1 of PQexecPrepared asked for binary results. bool and the integer types
        // become int64 through BigEndian and bytea becomes bytes. Any other type, text or name
        // among them, is kept as its raw bytes in a string, which is UTF-8 given the
        // client_encoding set at connect. A NULL cell stays monostate.
        switch (PQftype(result, c)) {
          case kInt8:
          case kInt4:
          case kInt2:
          case kBool: row[c] = BigEndian(data, length); break;
          case kBytea: row[c] = std::vector<BYTE>(data, data + length); break;
          default: row[c] = std::string(data, static_cast<size_t>(length)); break;
        }
      }
    }
    PQclear(result);
    return rows;
  }

  HistoryResult<void> Begin() override { return Exec("BEGIN"); }
  HistoryResult<void> Commit() override {
    auto done = Exec("COMMIT");
    // Rolling back after a failed COMMIT returns the session to idle whenever it is still inside a
    // transaction.
    if (!done) Rollback();
    return done;
  }
  void Rollback() override {
    // Does nothing when no transaction is open, so it may follow any failure; the ROLLBACK's own
    // result is discarded.
    if (PQtransactionStatus(m_conn) != PQTRANS_IDLE) PQclear(PQexec(m_conn, "ROLLBACK"));
  }

  HistoryResult<std::vector<std::string>> Tables() override {
    const auto rows = Query("SELECT tablename::text FROM pg_catalog.pg_tables WHERE schemaname = current_schema() "
                            "ORDER BY tablename",
                            {});
    if (!rows) return Fail(rows.error());
    std::vector<std::string> names;
    for (const SqlRow& row : *rows) {
      if (const auto* name = std::get_if<std::string>(&row[0])) names.push_back(*name);
    }
    return names;
  }

  HistoryResult<std::optional<std::int64_t>> ApplicationId() override { return std::optional<std::int64_t>(); }

  HistoryResult<void> BeginSchemaChange() override {
    if (auto begun = Begin(); !begun) return begun;
    // Two makers making the schema at once: the second waits here, then finds it made.
    const auto locked = Query("SELECT pg_advisory_xact_lock($1)", {kHistoryApplicationId});
    if (!locked) {
      Rollback();
      return Fail(locked.error());
    }
    return {};
  }

  // Statements of ours without parameters only.
  HistoryResult<void> Exec(const std::string& sql) {
    PGresult* result = PQexec(m_conn, sql.c_str());
    if (PQresultStatus(result) != PGRES_COMMAND_OK) return Failure(result);
    PQclear(result);
    return {};
  }

  // Takes ownership of result and clears it. A broken connection counts as cannotOpen whatever the
  // SQLSTATE says, and the connection's message stands in when the result has none.
  Failed<HistoryError> Failure(PGresult* result) const {
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const Kind kind = PQstatus(m_conn) == CONNECTION_BAD ? Kind::cannotOpen : KindOf(state);
    std::string text = Trimmed(result ? PQresultErrorMessage(result) : PQerrorMessage(m_conn));
    if (text.empty()) text = Trimmed(PQerrorMessage(m_conn));
    PQclear(result);
    return HistoryFailure(kind, "PostgreSQL: " + m_scrubber.Scrub(text));
  }

 private:
  PGconn* m_conn;
  SecretScrubber m_scrubber;
  std::map<std::string, std::string> m_statements;
};

void IgnoreNotice(void*, const char*) {}

}  // namespace

HistoryResult<std::unique_ptr<HistoryStore>> OpenPostgresStore(const std::string& spec, const HistoryOptions& options) {
  // Made before connecting so that even a connection failure's message has its passwords masked.
  const SecretScrubber scrubber = SecretScrubber::ForConnection(spec);
  PGconn* conn = PQconnectdb(spec.c_str());
  if (!conn) return HistoryFailure(Kind::cannotOpen, "PostgreSQL: out of memory while connecting");
  if (PQstatus(conn) != CONNECTION_OK) {
    std::string message = "could not connect to PostgreSQL: " + scrubber.Scrub(Trimmed(PQerrorMessage(conn)));
    PQfinish(conn);
    return HistoryFailure(Kind::cannotOpen, std::move(message));
  }
  // Notices would go to standard error unasked.
  PQsetNoticeProcessor(conn, IgnoreNotice, nullptr);
  auto store = std::make_unique<PostgresStore>(conn, scrubber);
  const std::string wait = std::to_string(options.waitMilliseconds);
  // A bare number for lock_timeout is in milliseconds. Returning early here destroys store and so
  // closes the connection.
  for (const std::string& setting : {std::string("SET client_encoding = 'UTF8'"), "SET lock_timeout = " + wait}) {
    if (auto set = store->Exec(setting); !set) return Fail(set.error());
  }
  return std::unique_ptr<HistoryStore>(std::move(store));
}
