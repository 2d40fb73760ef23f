// The three Windows programs as built, started with CreateProcessW so that their
// arguments arrive in UTF-16 exactly as given, lone surrogates included.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path ProgramFolder() {
  std::wstring buffer(32768, L'\0');
  buffer.resize(::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size())));
  return fs::path(buffer).parent_path();
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Outcome {
  DWORD status = 0;
  std::string out;
  std::string err;
};

class Programs : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    dir = fs::temp_directory_path() / ("talvenor-args-" + std::to_string(random()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // Runs a program of the build with these arguments, each in double quotes; its
  // output goes to files. A program still running after the timeout is ended (status
  // 259, STILL_ACTIVE).
  Outcome Run(const wchar_t* program, const std::vector<std::wstring>& args, DWORD timeoutMs = 60000) {
    const fs::path exe = ProgramFolder() / program;
    std::wstring line = L"\"" + exe.wstring() + L"\"";
    for (const std::wstring& arg : args) line += L" \"" + arg + L"\"";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const fs::path outPath = dir / "out.txt";
    const fs::path errPath = dir / "err.txt";
    HANDLE out = ::CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = ::CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    Outcome outcome;
    if (!::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
      ADD_FAILURE() << "cannot start " << exe.string() << ": error " << ::GetLastError();
    } else {
      if (::WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.hProcess, STILL_ACTIVE);
        ::WaitForSingleObject(process.hProcess, INFINITE);
      }
      ::GetExitCodeProcess(process.hProcess, &outcome.status);
      ::CloseHandle(process.hThread);
      ::CloseHandle(process.hProcess);
    }
    ::CloseHandle(out);
    ::CloseHandle(err);
    outcome.out = ReadAll(outPath);
    outcome.err = ReadAll(errPath);
    return outcome;
  }

  std::wstring At(const wchar_t* name) const { return (dir / name).wstring(); }
  fs::path dir;
};

// One refusal in all three programs: status 2, nothing written, no dialog.
TEST_F(Programs, ALoneSurrogateIsRefusedByEach) {
  const std::wstring lone = std::wstring(L"Ann") + wchar_t(0xD800);
  const Outcome request = Run(L"talvenor-request.exe", {L"--name", lone, L"--company", L"Acme", L"-o", At(L"r.qrx")});
  EXPECT_EQ(request.status, 2u) << request.err;
  EXPECT_NE(request.err.find("talvenor-request: argument 2 is not valid UTF-16; it holds a lone surrogate"),
            std::string::npos) << request.err;
  const Outcome reader = Run(L"talvenor-read.exe", {At(L"r.qrx") + wchar_t(0xDC00)});
  EXPECT_EQ(reader.status, 2u) << reader.err;
  EXPECT_NE(reader.err.find("talvenor-read: argument 1 is not valid UTF-16; it holds a lone surrogate"),
            std::string::npos) << reader.err;
  // The request tool would show its dialog; it ends at once instead.
  const Outcome tool = Run(L"talvenor.exe", {lone}, 20000);
  EXPECT_EQ(tool.status, 2u);
  EXPECT_NE(tool.err.find("talvenor: argument 1 is not valid UTF-16"), std::string::npos) << tool.err;
  EXPECT_FALSE(fs::exists(dir / "r.qrx"));
}

// A key setting named beyond ASCII is found by both console programs, and named in
// UTF-8 when it is missing.
TEST_F(Programs, KeyFilesNamedBeyondAsciiAreRead) {
  fs::copy_file(ProgramFolder() / "request.key", dir / L"J\u00fcrgen.key");
  const Outcome request = Run(L"talvenor-request.exe", {L"--name", L"Ann", L"--company", L"Acme", L"--key",
                                                        At(L"J\u00fcrgen.key"), L"-o", At(L"r.qrx"), L"--quiet"});
  ASSERT_EQ(request.status, 0u) << request.err;
  const Outcome reader = Run(L"talvenor-read.exe", {L"--key", At(L"J\u00fcrgen.key"), L"--json", At(L"r.qrx")});
  EXPECT_EQ(reader.status, 0u) << reader.err;
  EXPECT_NE(reader.out.find("\"Ann\""), std::string::npos) << reader.out;
  const Outcome missing = Run(L"talvenor-read.exe", {L"--key", At(L"J\u00fcrgen-none.key"), At(L"r.qrx")});
  EXPECT_EQ(missing.status, 2u);
  EXPECT_NE(missing.err.find("J\xc3\xbcrgen-none.key is missing"), std::string::npos) << missing.err;
}

}  // namespace
