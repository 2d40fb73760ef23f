#pragma once

// Windows only: this program's calls into Windows as Windows receives them. A hook
// takes the place of one function in the program's import tables, the ordinary one
// and the delay-load one, so every call of it that any layer makes reaches the hook,
// which writes down the arguments and hands the call on to the real function, or
// answers for it where a window would wait for a user. Declared with standard types,
// so that the tests, which see the class library's Windows-like names, never meet
// <windows.h>.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace syscalls {

/// Puts replacement into every import-table entry of function (by name) from dll in
/// this program for its lifetime, and the old entries back at its end. An entry of a
/// delay-loaded DLL that was never called is taken over before it loads the DLL.
class ImportHook {
 public:
  ImportHook(const char* dll, const char* function, void* replacement);
  ~ImportHook();
  ImportHook(const ImportHook&) = delete;
  ImportHook& operator=(const ImportHook&) = delete;
  /// How many entries were taken over; 0 when the program does not import function.
  int Patched() const { return static_cast<int>(m_slots.size()); }
  const std::string& Function() const { return m_function; }

 private:
  std::string m_function;
  std::vector<std::pair<void**, void*>> m_slots;  // each entry and what it held
};

/// MessageBoxW.
struct MessageBoxCall {
  void* owner = nullptr;
  std::u16string text;
  std::u16string caption;
  unsigned type = 0;
};

/// GetSaveFileNameW or GetOpenFileNameW, with the fields of its OPENFILENAMEW record.
/// A text field that was null reads as nullopt.
struct FileDialogCall {
  bool save = false;
  unsigned structSize = 0;
  unsigned expectedStructSize = 0;  // sizeof(OPENFILENAMEW) in this program
  void* owner = nullptr;
  std::optional<std::u16string> filter;  // every NUL kept, the list's closing one included
  bool customFilter = false;             // lpstrCustomFilter given
  unsigned maxCustomFilter = 0;
  unsigned filterIndex = 0;
  std::optional<std::u16string> file;    // the text in lpstrFile when called
  unsigned maxFile = 0;
  bool fileTitle = false;                // lpstrFileTitle given
  std::optional<std::u16string> initialFolder;
  std::optional<std::u16string> title;
  unsigned flags = 0;
  unsigned flagsEx = 0;
  std::optional<std::u16string> defaultExtension;
  bool hook = false;                     // lpfnHook given
  bool templateName = false;             // lpTemplateName given
};

/// ShellExecuteW.
struct ShellCall {
  void* window = nullptr;
  std::optional<std::u16string> verb;
  std::optional<std::u16string> file;
  std::optional<std::u16string> parameters;
  std::optional<std::u16string> directory;
  int showCommand = 0;
};

/// GetAdaptersInfo: the size offered, and what came back.
struct AdapterListCall {
  bool buffer = false;
  std::uint32_t sizeOffered = 0;
  std::uint32_t result = 0;
  std::uint32_t sizeAfter = 0;
};

/// CreateFileW.
struct FileOpenCall {
  std::u16string path;
  std::uint32_t access = 0;
  std::uint32_t share = 0;
  std::uint32_t disposition = 0;
  bool inheritable = false;  // security attributes asking for an inheritable handle
};

/// A machine that answers GetAdaptersInfo by Windows' protocol in Windows' own
/// records: count adapters, adapter i (from 1) named "{adapter-i}" with the address
/// 02-00-5E-00-00-i, needing count records and extraBytes more (room for further IP
/// address texts, as Windows asks for); addedAfterEachCall more adapters after each
/// call, as a list that grows between two calls.
struct AdapterMachine {
  unsigned count = 0;
  unsigned extraBytes = 0;
  unsigned addedAfterEachCall = 0;
};
/// The address text of adapter i of an AdapterMachine, as the request holds it.
std::u16string AdapterMachineAddress(unsigned i);

/// Takes over MessageBoxW, GetSaveFileNameW, GetOpenFileNameW, ShellExecuteW,
/// WSAStartup, WSACleanup, WSASetLastError, GetAdaptersInfo and CreateFileW for its
/// lifetime and writes down each call. Message boxes, file dialogs and the shell are
/// answered here and never show; the others reach Windows unless an answer is set.
/// One at a time.
class SystemCalls {
 public:
  SystemCalls();
  ~SystemCalls();
  SystemCalls(const SystemCalls&) = delete;
  SystemCalls& operator=(const SystemCalls&) = delete;

  /// Whether the program imports function, so that its calls are seen here.
  bool Sees(const char* function) const;

  std::vector<MessageBoxCall> boxes;
  std::vector<FileDialogCall> fileDialogs;
  std::vector<ShellCall> shell;
  std::vector<unsigned> socketVersionsAsked;  // WSAStartup's wVersionRequested
  int socketCleanups = 0;
  std::vector<int> socketErrorsSet;  // WSASetLastError's values
  std::vector<AdapterListCall> adapterLists;
  std::vector<FileOpenCall> fileOpens;

  int boxAnswer = 1;  // IDOK
  /// The file dialogs' answers in turn: the path confirmed, or nullopt for Cancel;
  /// Cancel when none is left.
  std::deque<std::optional<std::u16string>> fileDialogAnswers;
  std::intptr_t shellAnswer = 42;  // above 32: the shell took it
  /// Answers WSAStartup with success and this version (low byte major, high byte
  /// minor, as MAKEWORD gives it) instead of starting Windows Sockets.
  std::optional<unsigned> socketsGranted;
  /// Answers GetAdaptersInfo as this machine instead of the real one.
  std::optional<AdapterMachine> adapters;

 private:
  struct Hooks;
  std::unique_ptr<Hooks> m_hooks;
};

}  // namespace syscalls
