// The reader's page calls the reader library (reader/) on each file's bytes, as the
// page holds them: no file system, no command line, no printed text read back. Each
// call gives one JSON text, valid until the next call, whose texts are those
// talvenor-read prints for the same file:
//
//   tv_key(bytes, size, name)  the request key setting in force: a dropped setting's
//     bytes and its file's name, or no bytes (0, 0) for the page's own, built in.
//     {"error": null} or {"error": "talvenor-read: request key setting ..."}.
//   tv_read(bytes, size, name) one request file:
//     {"id": N or null, "status": S, "json": LINE or null, "error": LINE or null,
//      "doubtful": [{"item","reason"}], "rows": [[LABEL, VALUE], ...]}
//     id: the record kept for tv_compare and tv_group (null when none loaded);
//     status: talvenor-read's for this one file (0 read, 3 read with doubtful items,
//     1 failed, 2 no usable key setting); json: the line of `talvenor-read --json`
//     (the record, or the error object); error: the line on standard error;
//     rows: the listing's lines, each label and value apart.
//   tv_compare(oldId, newId, oldName, newName)  two records read before:
//     {"status": S, "verdict": TEXT, "json": LINE, "rows": [[LABEL, VALUE], ...]}
//     as `talvenor-read --compare OLD NEW` (status 0 same, 4 changed, 5 different).
//   tv_group(ids, count)  records read before, grouped by machine, in the order given:
//     [{"id", "group", "group_changed": [...], "cells": {KEY: TEXT, ...}}, ...]
//     as `talvenor-read --table`'s columns (KEY as --sort names them; texts unescaped).
//   tv_forget(id)  lets a record go.
//   tv_looks(bytes, size)  1 where the bytes begin as a request under the key setting in
//     force (the test by which talvenor-read tells a request inside a mail or an
//     archive: at least the 12 bytes of a request's start, RequestStartMatches), else 0.

#include <cstddef>
#include <memory>
#include <new>
#include <sstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <emscripten/emscripten.h>

#include "archive/archive_cryptic.h"
#include "archive/request_key.h"
#include "classlib/cstring.h"
#include "reader/compare.h"
#include "reader/failure_text.h"
#include "reader/heap_budget.h"
#include "reader/json_text.h"
#include "reader/listing_lines.h"
#include "reader/read_request.h"
#include "reader/record_checks.h"
#include "reader/record_output.h"
#include "reader/request_extras.h"
#include "reader/request_file.h"
#include "reader/request_rows.h"

// The page's own request key setting (res/request.key), made into page/builtin_key.cpp.
extern const char kBuiltInKey[];
extern const std::size_t kBuiltInKeySize;

namespace {

constexpr const char* kProgram = "talvenor-read";

std::string g_answer;
std::unique_ptr<ArchiveCryptic> g_cipher;
std::string g_keyFailure;
std::vector<std::unique_ptr<MachineTag>> g_records;

// Appends text, valid UTF-8, as a JSON string literal.
void AppendString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

// A line of standard error, as the reader writes it.
std::string ErrorLine(const std::string& text) { return std::string(kProgram) + ": " + TerminalText(text); }

// The listing's lines as JSON rows [LABEL, VALUE].
class JsonRows final : public RowListing {
 public:
  explicit JsonRows(std::string& out) : m_out(out) {}

 private:
  void Line(std::string_view label, std::string_view value) override {
    m_out += m_first ? "[" : ",[";
    m_first = false;
    AppendString(m_out, label);
    m_out += ',';
    AppendString(m_out, value);
    m_out += ']';
  }
  std::string& m_out;
  bool m_first = true;
};

void UseKey(const std::string_view text, const std::string& name) {
  g_cipher.reset();
  g_keyFailure.clear();
  RequestKeyResult<RequestKey> key = RequestKey::FromSetting(text, name);
  if (key) {
    g_cipher = std::make_unique<ArchiveCryptic>(*key);
  } else {
    g_keyFailure = ErrorLine(KeyFailureText(key.error()));
  }
}

MachineTag* Record(int id) {
  if (id < 1 || static_cast<std::size_t>(id) > g_records.size()) return nullptr;
  return g_records[static_cast<std::size_t>(id) - 1].get();
}

std::string ReadOne(std::span<const BYTE> bytes, const std::string& name) {
  if (!g_cipher) {
    std::string out = "{\"id\":null,\"status\":2,\"json\":null,\"error\":";
    AppendString(out, g_keyFailure);
    out += ",\"doubtful\":[],\"rows\":[]}";
    return out;
  }
  // As talvenor-read reads each FILE: loaded, checked and written within the bound of
  // the file's size, anything raised on the way the file's failure.
  auto tag = std::make_unique<MachineTag>();
  std::vector<DoubtfulItem> doubtful;
  std::string json;
  std::string rows;
  std::string reason;
  std::string cause;
  bool ok = false;
  LimitHeapGrowth(static_cast<std::size_t>(-1));
  try {
    if (bytes.size() > kMaxRequestBytes) {
      reason = TooLargeRequestReason(name);
    } else if (RequestResult loaded = LoadBoundedRequest(bytes, *g_cipher, *tag, name); !loaded) {
      reason = loaded.error().message;
      cause = loaded.error().archiveCause;
    } else {
      doubtful = CheckRecord(*tag);
      // The notes on the adapter address after the record, where it has some, as
      // talvenor-read writes them.
      const std::vector<std::string> notes = RecordNotes(*tag);
      std::ostringstream line;
      WriteRecordJsonMembers(line, *tag, &name, nullptr, nullptr, &doubtful);
      if (!notes.empty()) WriteNotesJson(line, notes);
      line << '}';
      json = std::move(line).str();
      JsonRows listing(rows);
      WriteRecordListing(listing, *tag, &name, nullptr, nullptr, &doubtful);
      for (const std::string& note : notes) {
        WriteQuoted(listing.Begin("note"), CString::FromUtf8(note));
        listing.End();
      }
      ok = true;
    }
  } catch (...) {
    try {
      reason = RaisedFailure(name).message;
    } catch (...) {
      reason = name + ": unknown error";
    }
  }
  LiftHeapLimit();
  if (!ok && HeapLimitRefused() && cause.empty()) reason = MemoryBoundReason(name);
  std::string out = "{\"id\":";
  if (ok) {
    g_records.push_back(std::move(tag));
    out += std::to_string(g_records.size());
  } else {
    tag.reset();
    rows.clear();
    doubtful.clear();
    json = ErrorJson(name, reason, cause);
    out += "null";
  }
  out += ",\"status\":";
  out += !ok ? "1" : doubtful.empty() ? "0" : "3";
  out += ",\"json\":";
  AppendString(out, json);
  out += ",\"error\":";
  if (ok) {
    out += "null";
  } else {
    AppendString(out, ErrorLine(reason));
  }
  out += ",\"doubtful\":[";
  for (std::size_t i = 0; i < doubtful.size(); ++i) {
    out += i ? ",{\"item\":" : "{\"item\":";
    AppendString(out, doubtful[i].item);
    out += ",\"reason\":";
    AppendString(out, doubtful[i].reason);
    out += '}';
  }
  out += "],\"rows\":[";
  out += rows;
  out += "]}";
  return out;
}

std::string CompareTwo(const MachineTag& oldTag, const MachineTag& newTag, const std::string& oldName,
                       const std::string& newName) {
  const Comparison comparison = CompareRecords(oldTag, newTag);
  std::ostringstream line;
  WriteComparisonJson(line, comparison, oldTag, newTag, oldName, newName);
  std::string rows;
  JsonRows listing(rows);
  WriteComparisonListing(listing, comparison, oldTag, newTag, oldName, newName);
  std::string out = "{\"status\":" + std::to_string(VerdictStatus(comparison.verdict)) + ",\"verdict\":";
  AppendString(out, VerdictText(comparison));
  out += ",\"json\":";
  AppendString(out, line.str());
  out += ",\"rows\":[";
  out += rows;
  out += "]}";
  return out;
}

std::string Group(std::span<const int> ids) {
  // The rows borrow the records and give them back, whatever happens on the way.
  std::vector<RequestRow> rows;
  std::vector<int> taken;
  struct GiveBack {
    std::vector<RequestRow>& rows;
    std::vector<int>& taken;
    ~GiveBack() {
      for (std::size_t i = 0; i < rows.size(); ++i) g_records[static_cast<std::size_t>(taken[i]) - 1] = std::move(rows[i].tag);
    }
  } giveBack{rows, taken};
  for (const int id : ids) {
    if (!Record(id)) continue;
    RequestRow row;
    row.tag = std::move(g_records[static_cast<std::size_t>(id) - 1]);
    row.doubtful = CheckRecord(*row.tag);
    taken.push_back(id);
    rows.push_back(std::move(row));
  }
  GroupRows(rows);
  std::string out = "[";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const RequestRow& row = rows[i];
    out += i ? ",{\"id\":" : "{\"id\":";
    out += std::to_string(taken[i]);
    out += ",\"group\":" + std::to_string(row.group) + ",\"group_changed\":[";
    for (std::size_t j = 0; j < row.groupChanged.size(); ++j) {
      if (j) out += ',';
      AppendString(out, row.groupChanged[j]);
    }
    out += "],\"cells\":{";
    bool first = true;
    for (const ColumnInfo& column : kColumns) {
      // The origin is the page's to name; the record holds no path.
      if (column.column == Column::origin) continue;
      if (!first) out += ',';
      first = false;
      AppendString(out, column.key);
      out += ':';
      out += QuoteText(CellText(row, column.column));
    }
    out += "}}";
  }
  out += ']';
  return out;
}

// Runs a call and keeps its answer for the page; anything still raised is answered as
// the reader reports it.
template <class Call>
const char* Answer(Call call) {
  try {
    g_answer = call();
  } catch (const std::bad_alloc&) {
    g_answer = "{\"error\":\"talvenor-read: out of memory\"}";
  } catch (...) {
    g_answer = "{\"error\":\"talvenor-read: unknown error\"}";
  }
  return g_answer.c_str();
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* tv_key(const char* bytes, int size, const char* name) {
  return Answer([&] {
    if (bytes && size > 0) {
      UseKey(std::string_view(bytes, static_cast<std::size_t>(size)), name);
    } else {
      UseKey(std::string_view(kBuiltInKey, kBuiltInKeySize), kRequestKeyFileName);
    }
    std::string out = "{\"error\":";
    if (g_cipher) {
      out += "null";
    } else {
      AppendString(out, g_keyFailure);
    }
    return out + "}";
  });
}

EMSCRIPTEN_KEEPALIVE const char* tv_read(const BYTE* bytes, int size, const char* name) {
  return Answer([&] {
    return ReadOne(std::span<const BYTE>(bytes, bytes ? static_cast<std::size_t>(size) : 0), name);
  });
}

EMSCRIPTEN_KEEPALIVE const char* tv_compare(int oldId, int newId, const char* oldName, const char* newName) {
  return Answer([&]() -> std::string {
    const MachineTag* oldTag = Record(oldId);
    const MachineTag* newTag = Record(newId);
    if (!oldTag || !newTag) return "{\"error\":\"talvenor-read: no such record\"}";
    return CompareTwo(*oldTag, *newTag, oldName, newName);
  });
}

EMSCRIPTEN_KEEPALIVE const char* tv_group(const int* ids, int count) {
  return Answer([&] { return Group(std::span<const int>(ids, ids ? static_cast<std::size_t>(count) : 0)); });
}

EMSCRIPTEN_KEEPALIVE int tv_looks(const BYTE* bytes, int size) {
  // The bytes of a request's start that the command line asks for before it tests them.
  constexpr int kRequestStart = 12;
  if (!g_cipher || !bytes || size < kRequestStart) return 0;
  return RequestStartMatches(std::span<const BYTE>(bytes, static_cast<std::size_t>(size)), *g_cipher) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void tv_forget(int id) {
  if (Record(id)) g_records[static_cast<std::size_t>(id) - 1].reset();
}

}  // extern "C"
