// The builds without the request history (Windows, the page): Debian builds neither
// SQLite nor libpq for them, so --history and its queries say so and do nothing.

#include "tools/request_history.h"

Result<std::unique_ptr<ReaderHistory>, std::string> OpenReaderHistory(const std::string& /*spec*/) {
  return Fail(std::string(kNoHistoryHere));
}

int RunHistoryQuery(const std::string& /*spec*/, const HistoryQuery& /*query*/, bool /*json*/, std::ostream& /*out*/,
                    std::ostream& err, void (*say)(std::ostream& err, const std::string& text)) {
  say(err, kNoHistoryHere);
  return 1;
}
