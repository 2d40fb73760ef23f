#pragma once

// The one way a call of ours says that it failed and why: a Result holds either the
// value the call gives or the reason it gave none. The reason is the seam's own
// outcome type, which carries the system's reason where there is one (its error
// number, its text); SystemError is the plain one of a system call. A reason is made
// with Fail, so that a value and a reason of the same type never meet:
//
//   Result<FileHandle> Open(...)  { ... return Fail(SystemError{errno}); ... return fd; }
//   const Result<FileHandle> file = files.Open(path, mode);
//   if (!file) return Fail(file.error());
//   Use(*file);
//
// Errors inside the class library (CFile, CArchive, CMemFile, exhausted memory) stay
// its exceptions; a Result is for what a caller is expected to look at.

#include <cstdlib>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

/// A failed system call: its error number (errno on POSIX, GetLastError on Windows),
/// and, where the number alone does not tell it, the CFileException cause (0: the
/// number's own, FileErrorCause).
struct SystemError {
  int code = 0;
  int cause = 0;
};

/// What a caller may branch on where the words alone would not do. An item the
/// machine does not offer, or a file that is not there, is absent: a caller may take
/// it in silence. Something there but not in the form it must have is malformed; a
/// call that could not ask is failed.
enum class ErrorKind {
  failed,     // the asking itself failed: refused, unreadable, out of memory
  absent,     // nothing there to give
  malformed,  // there, but not what it must be
};

/// A reason on its way into a Result.
template <class E>
struct Failed {
  E m_error;
  E& error() & { return m_error; }
  const E& error() const& { return m_error; }
  E&& error() && { return std::move(m_error); }
};

template <class E>
Failed<std::decay_t<E>> Fail(E&& reason) {
  return {std::forward<E>(reason)};
}

template <class T, class E = SystemError>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  Result(T value) : m_held(std::in_place_index<0>, std::move(value)) {}  // NOLINT: a value is a Result
  template <class G>
  Result(Failed<G> failed) : m_held(std::in_place_index<1>, std::move(failed).error()) {}  // NOLINT

  bool has_value() const { return m_held.index() == 0; }
  explicit operator bool() const { return has_value(); }

  /// The value; asking a failed Result for it is a fault of the caller's and ends the process.
  T& value() & { return *Checked(std::get_if<0>(&m_held)); }
  const T& value() const& { return *Checked(std::get_if<0>(&m_held)); }
  T&& value() && { return std::move(*Checked(std::get_if<0>(&m_held))); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T value_or(T otherwise) const { return has_value() ? value() : std::move(otherwise); }

  /// The reason; only for a failed Result.
  E& error() & { return *Checked(std::get_if<1>(&m_held)); }
  const E& error() const& { return *Checked(std::get_if<1>(&m_held)); }
  E&& error() && { return std::move(*Checked(std::get_if<1>(&m_held))); }

 private:
  template <class P>
  static P* Checked(P* p) {
    if (!p) std::abort();
    return p;
  }
  std::variant<T, E> m_held;
};

/// A call that gives nothing but whether it worked.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  Result() = default;
  template <class G>
  Result(Failed<G> failed) : m_reason(std::move(failed).error()) {}  // NOLINT

  bool has_value() const { return !m_reason; }
  explicit operator bool() const { return has_value(); }
  /// The reason; only for a failed Result.
  E& error() & { return Checked(m_reason); }
  const E& error() const& { return Checked(m_reason); }
  E&& error() && { return std::move(Checked(m_reason)); }

 private:
  template <class O>
  static auto& Checked(O& reason) {
    if (!reason) std::abort();
    return *reason;
  }
  std::optional<E> m_reason;
};
