#pragma once

#include <functional>
#include <type_traits>
#include <vector>

#include "ui/wintypes.h"

class CCmdTarget;

using MessageHandler = std::function<LRESULT(CCmdTarget& target, WPARAM wParam, LPARAM lParam)>;

/// One binding of a message map: a message (for WM_COMMAND also a command id and a
/// notification code) and the member that handles it.
struct MessageMapEntry {
  UINT message;
  UINT id;
  UINT code;
  MessageHandler handler;
};

/// A class's own bindings and the map of its base class, searched after them.
struct MessageMap {
  const MessageMap* base;
  std::vector<MessageMapEntry> entries;
};

/// Binds WM_COMMAND with id and code to a member without arguments.
template <class T>
MessageMapEntry CommandEntry(UINT id, UINT code, void (T::*fn)()) {
  return {WM_COMMAND, id, code, [fn](CCmdTarget& target, WPARAM, LPARAM) -> LRESULT {
            (static_cast<T&>(target).*fn)();
            return 0;
          }};
}

/// Binds a message to a member without arguments; what it gives (a flag, a handle)
/// becomes the message's result.
template <class T, class R>
MessageMapEntry MessageEntry(UINT message, R (T::*fn)()) {
  return {message, 0, 0, [fn](CCmdTarget& target, WPARAM, LPARAM) -> LRESULT {
            T& self = static_cast<T&>(target);
            if constexpr (std::is_void_v<R>) {
              (self.*fn)();
              return 0;
            } else if constexpr (std::is_pointer_v<R>) {
              return reinterpret_cast<LRESULT>((self.*fn)());
            } else {
              return static_cast<LRESULT>((self.*fn)());
            }
          }};
}

/// An object that handles messages through its message map.
class CCmdTarget {
 public:
  CCmdTarget() = default;
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;
  virtual ~CCmdTarget() = default;

  /// The map of the object's most derived class.
  virtual const MessageMap* GetMessageMap() const { return ThisMessageMap(); }
  static const MessageMap* ThisMessageMap();

  /// Runs the first binding for the message, searching the most derived map first,
  /// and gives true with its result; false when no map binds it.
  bool Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
};
