#include "classlib/messagebox.h"

#include <cstdio>

namespace {
MessageBoxHandler& Handler() {
  static MessageBoxHandler handler;
  return handler;
}
}  // namespace

int AfxMessageBox(const CString& text, UINT type, UINT helpId) {
  if (Handler()) return Handler()(text, type, helpId);
  std::fprintf(stderr, "%s\n", text.ToUtf8().c_str());
  return IDOK;
}

MessageBoxHandler AfxSetMessageBoxHandler(MessageBoxHandler handler) {
  MessageBoxHandler previous = std::move(Handler());
  Handler() = std::move(handler);
  return previous;
}
