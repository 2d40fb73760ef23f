// Windows: the import-table hooks of system_calls_win32.h.
#include "tests/support/system_calls_win32.h"

// Windows Sockets 2 must come before <windows.h>, which would bring the old one.
#include <winsock2.h>
#include <windows.h>
#include <commdlg.h>
#include <iphlpapi.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

// The delay-load descriptors of the DLLs the build delay-loads (cmake/Windows.cmake):
// dlltool's delay-import libraries leave the image's delay-import directory empty,
// so their descriptors are found by their symbols (the library links all three).
extern "C" {
extern const IMAGE_DELAYLOAD_DESCRIPTOR kComdlg32Delay __asm__("__DELAY_IMPORT_DESCRIPTOR_libcomdlg32_delay_a");
extern const IMAGE_DELAYLOAD_DESCRIPTOR kShell32Delay __asm__("__DELAY_IMPORT_DESCRIPTOR_libshell32_delay_a");
extern const IMAGE_DELAYLOAD_DESCRIPTOR kIphlpapiDelay __asm__("__DELAY_IMPORT_DESCRIPTOR_libiphlpapi_delay_a");
}

namespace syscalls {

namespace {

BYTE* ProgramBase() { return reinterpret_cast<BYTE*>(::GetModuleHandleW(nullptr)); }

// Calls each with the entry of every thunk in the table at slots whose name (in the
// parallel table at names) is function.
void EachNamedSlot(BYTE* base, IMAGE_THUNK_DATA* names, IMAGE_THUNK_DATA* slots, const char* function,
                   const std::function<void(void**)>& each) {
  for (; names->u1.AddressOfData; ++names, ++slots) {
    if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
    const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
    if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0) {
      each(reinterpret_cast<void**>(&slots->u1.Function));
    }
  }
}

void EachDelaySlot(BYTE* base, const IMAGE_DELAYLOAD_DESCRIPTOR* d, const char* dll, const char* function,
                   const std::function<void(void**)>& each) {
  // Attribute bit 0: the fields are offsets in the image; the old form holds addresses.
  const bool offsets = (d->Attributes.AllAttributes & 1) != 0;
  const auto at = [&](DWORD field) {
    return offsets ? base + field : reinterpret_cast<BYTE*>(static_cast<std::uintptr_t>(field));
  };
  if (::_stricmp(reinterpret_cast<const char*>(at(d->DllNameRVA)), dll) != 0) return;
  EachNamedSlot(offsets ? base : nullptr, reinterpret_cast<IMAGE_THUNK_DATA*>(at(d->ImportNameTableRVA)),
                reinterpret_cast<IMAGE_THUNK_DATA*>(at(d->ImportAddressTableRVA)), function, each);
}

void EachImportSlot(const char* dll, const char* function, const std::function<void(void**)>& each) {
  BYTE* base = ProgramBase();
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress) {
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
      if (::_stricmp(reinterpret_cast<const char*>(base + d->Name), dll) != 0) continue;
      const DWORD names = d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk;
      EachNamedSlot(base, reinterpret_cast<IMAGE_THUNK_DATA*>(base + names),
                    reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk), function, each);
    }
  }
  const IMAGE_DATA_DIRECTORY& delayed = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT];
  if (delayed.VirtualAddress) {
    for (auto* d = reinterpret_cast<IMAGE_DELAYLOAD_DESCRIPTOR*>(base + delayed.VirtualAddress); d->DllNameRVA; ++d) {
      EachDelaySlot(base, d, dll, function, each);
    }
  } else {
    for (const IMAGE_DELAYLOAD_DESCRIPTOR* d : {&kComdlg32Delay, &kShell32Delay, &kIphlpapiDelay}) {
      EachDelaySlot(base, d, dll, function, each);
    }
  }
}

void WriteSlot(void** slot, void* value) {
  DWORD old = 0;
  if (!::VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old)) {
    throw std::runtime_error("an import-table entry cannot be made writable");
  }
  *slot = value;
  ::VirtualProtect(slot, sizeof *slot, old, &old);
}

}  // namespace

ImportHook::ImportHook(const char* dll, const char* function, void* replacement) : m_function(function) {
  EachImportSlot(dll, function, [&](void** slot) {
    m_slots.emplace_back(slot, *slot);
    WriteSlot(slot, replacement);
  });
}

ImportHook::~ImportHook() {
  for (auto& [slot, old] : m_slots) WriteSlot(slot, old);
}

std::u16string AdapterMachineAddress(unsigned i) {
  char text[18];
  std::snprintf(text, sizeof text, "02-00-5E-00-00-%02X", i & 0xFF);
  return std::u16string(text, text + 17);
}

namespace {

SystemCalls* g_calls = nullptr;

std::optional<std::u16string> Text(const wchar_t* text) {
  if (!text) return std::nullopt;
  return std::u16string(reinterpret_cast<const char16_t*>(text));
}

// A list of NUL-ended texts closed by one more NUL.
std::optional<std::u16string> TextList(const wchar_t* list) {
  if (!list) return std::nullopt;
  size_t n = 0;
  while (list[n] || list[n + 1]) ++n;
  return std::u16string(reinterpret_cast<const char16_t*>(list), n + 2);
}

// The function itself, from its DLL (loaded here if the program has not yet).
template <class F>
F Real(const char* dll, const char* function) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(::LoadLibraryA(dll), function)));
}

int WINAPI OnMessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  g_calls->boxes.push_back({owner, Text(text).value_or(u""), Text(caption).value_or(u""), type});
  return g_calls->boxAnswer;
}

BOOL FileDialog(bool save, OPENFILENAMEW* ofn) {
  FileDialogCall call;
  call.save = save;
  call.structSize = ofn->lStructSize;
  call.expectedStructSize = sizeof(OPENFILENAMEW);
  call.owner = ofn->hwndOwner;
  call.filter = TextList(ofn->lpstrFilter);
  call.customFilter = ofn->lpstrCustomFilter != nullptr;
  call.maxCustomFilter = ofn->nMaxCustFilter;
  call.filterIndex = ofn->nFilterIndex;
  call.file = Text(ofn->lpstrFile);
  call.maxFile = ofn->nMaxFile;
  call.fileTitle = ofn->lpstrFileTitle != nullptr;
  call.initialFolder = Text(ofn->lpstrInitialDir);
  call.title = Text(ofn->lpstrTitle);
  call.flags = ofn->Flags;
  call.flagsEx = ofn->FlagsEx;
  call.defaultExtension = Text(ofn->lpstrDefExt);
  call.hook = ofn->lpfnHook != nullptr;
  call.templateName = ofn->lpTemplateName != nullptr;
  g_calls->fileDialogs.push_back(call);

  std::optional<std::u16string> answer;
  if (!g_calls->fileDialogAnswers.empty()) {
    answer = g_calls->fileDialogAnswers.front();
    g_calls->fileDialogAnswers.pop_front();
  }
  // As Windows does: a path that does not fit the buffer is a failure.
  if (!answer || !ofn->lpstrFile || answer->size() >= ofn->nMaxFile) return FALSE;
  std::copy(answer->begin(), answer->end(), reinterpret_cast<char16_t*>(ofn->lpstrFile));
  ofn->lpstrFile[answer->size()] = L'\0';
  const size_t name = answer->find_last_of(u'\\');
  ofn->nFileOffset = static_cast<WORD>(name == std::u16string::npos ? 0 : name + 1);
  const size_t dot = answer->find_last_of(u'.');
  ofn->nFileExtension = static_cast<WORD>(dot == std::u16string::npos || dot < ofn->nFileOffset ? 0 : dot + 1);
  return TRUE;
}

BOOL WINAPI OnGetSaveFileNameW(OPENFILENAMEW* ofn) { return FileDialog(true, ofn); }
BOOL WINAPI OnGetOpenFileNameW(OPENFILENAMEW* ofn) { return FileDialog(false, ofn); }

HINSTANCE WINAPI OnShellExecuteW(HWND window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                                 INT show) {
  g_calls->shell.push_back({window, Text(verb), Text(file), Text(parameters), Text(directory), show});
  return reinterpret_cast<HINSTANCE>(g_calls->shellAnswer);
}

int WSAAPI OnWSAStartup(WORD version, LPWSADATA data) {
  g_calls->socketVersionsAsked.push_back(version);
  if (!g_calls->socketsGranted) {
    return Real<int(WSAAPI*)(WORD, LPWSADATA)>("ws2_32.dll", "WSAStartup")(version, data);
  }
  std::memset(data, 0, sizeof *data);
  data->wVersion = static_cast<WORD>(*g_calls->socketsGranted);
  data->wHighVersion = static_cast<WORD>(*g_calls->socketsGranted);
  return 0;
}

int WSAAPI OnWSACleanup() {
  ++g_calls->socketCleanups;
  return Real<int(WSAAPI*)()>("ws2_32.dll", "WSACleanup")();
}

void WSAAPI OnWSASetLastError(int error) {
  g_calls->socketErrorsSet.push_back(error);
  Real<void(WSAAPI*)(int)>("ws2_32.dll", "WSASetLastError")(error);
}

// Windows' protocol: the list when it fits, else ERROR_BUFFER_OVERFLOW and the size.
ULONG AnswerAsMachine(AdapterMachine& machine, IP_ADAPTER_INFO* buffer, ULONG* size) {
  const unsigned count = machine.count;
  machine.count += machine.addedAfterEachCall;
  if (count == 0) return ERROR_NO_DATA;
  const auto needed = static_cast<ULONG>(count * sizeof(IP_ADAPTER_INFO) + machine.extraBytes);
  if (!buffer || *size < needed) {
    *size = needed;
    return ERROR_BUFFER_OVERFLOW;
  }
  std::memset(buffer, 0, needed);
  for (unsigned i = 0; i < count; ++i) {
    IP_ADAPTER_INFO& record = buffer[i];
    record.Next = i + 1 < count ? &buffer[i + 1] : nullptr;
    record.Index = i + 1;
    std::snprintf(record.AdapterName, sizeof record.AdapterName, "{adapter-%u}", i + 1);
    record.AddressLength = 6;
    const BYTE address[6] = {0x02, 0x00, 0x5E, 0x00, 0x00, static_cast<BYTE>(i + 1)};
    std::memcpy(record.Address, address, sizeof address);
  }
  return ERROR_SUCCESS;
}

ULONG WINAPI OnGetAdaptersInfo(IP_ADAPTER_INFO* buffer, ULONG* size) {
  AdapterListCall call;
  call.buffer = buffer != nullptr;
  call.sizeOffered = size ? *size : 0;
  if (g_calls->adapters && size) {
    call.result = AnswerAsMachine(*g_calls->adapters, buffer, size);
  } else {
    call.result = Real<ULONG(WINAPI*)(IP_ADAPTER_INFO*, ULONG*)>("iphlpapi.dll", "GetAdaptersInfo")(buffer, size);
  }
  call.sizeAfter = size ? *size : 0;
  g_calls->adapterLists.push_back(call);
  return call.result;
}

HANDLE WINAPI OnCreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                            DWORD disposition, DWORD flags, HANDLE model) {
  g_calls->fileOpens.push_back({Text(path).value_or(u""), access, share, disposition,
                                security && security->bInheritHandle});
  return Real<HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE)>(
      "kernel32.dll", "CreateFileW")(path, access, share, security, disposition, flags, model);
}

void* Address(auto function) { return reinterpret_cast<void*>(function); }

}  // namespace

struct SystemCalls::Hooks {
  ImportHook messageBox{"user32.dll", "MessageBoxW", Address(OnMessageBoxW)};
  ImportHook saveDialog{"comdlg32.dll", "GetSaveFileNameW", Address(OnGetSaveFileNameW)};
  ImportHook openDialog{"comdlg32.dll", "GetOpenFileNameW", Address(OnGetOpenFileNameW)};
  ImportHook shell{"shell32.dll", "ShellExecuteW", Address(OnShellExecuteW)};
  ImportHook startup{"ws2_32.dll", "WSAStartup", Address(OnWSAStartup)};
  ImportHook cleanup{"ws2_32.dll", "WSACleanup", Address(OnWSACleanup)};
  ImportHook lastError{"ws2_32.dll", "WSASetLastError", Address(OnWSASetLastError)};
  ImportHook adapters{"iphlpapi.dll", "GetAdaptersInfo", Address(OnGetAdaptersInfo)};
  ImportHook createFile{"kernel32.dll", "CreateFileW", Address(OnCreateFileW)};

  const ImportHook* Of(const char* function) const {
    for (const ImportHook* hook :
         {&messageBox, &saveDialog, &openDialog, &shell, &startup, &cleanup, &lastError, &adapters, &createFile}) {
      if (hook->Function() == function) return hook;
    }
    return nullptr;
  }
};

SystemCalls::SystemCalls() {
  if (g_calls) throw std::logic_error("one SystemCalls at a time");
  g_calls = this;
  m_hooks = std::make_unique<Hooks>();
}

SystemCalls::~SystemCalls() {
  m_hooks.reset();
  g_calls = nullptr;
}

bool SystemCalls::Sees(const char* function) const {
  const ImportHook* hook = m_hooks->Of(function);
  return hook && hook->Patched() > 0;
}

}  // namespace syscalls
