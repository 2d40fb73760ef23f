// The real folder opener, reached as the save command reaches it (ShellExecute with
// "open" and no opener of a test installed): the desktop's xdg-open starts with the
// folder's URL, the call does not wait for it, and nothing xdg-open writes reaches
// the tool's own standard output or error. The desktop's xdg-open is a script of the
// test's own first on PATH, or the system's one with no file manager to find.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "classlib/cstring.h"
#include "tests/support/temp_folder.h"
#include "ui/desktop.h"
#include "ui/winmain.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempFolder;

void StartQt() {
  static int argc = 1;
  static char name[] = "folder_opener_tests";
  static char* argv[] = {name, nullptr};
  AfxWinInit(argc, argv);
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The process's standard output and error sent to files until Stop, which gives
/// back the real ones.
class CapturedOutput {
 public:
  explicit CapturedOutput(const fs::path& folder) : m_out(folder / "stdout"), m_err(folder / "stderr") {
    std::fflush(stdout);
    std::fflush(stderr);
    m_savedOut = ::dup(STDOUT_FILENO);
    m_savedErr = ::dup(STDERR_FILENO);
    Redirect(m_out, STDOUT_FILENO);
    Redirect(m_err, STDERR_FILENO);
  }
  ~CapturedOutput() { Stop(); }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  void Stop() {
    if (m_savedOut < 0) return;
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(m_savedOut, STDOUT_FILENO);
    ::dup2(m_savedErr, STDERR_FILENO);
    ::close(m_savedOut);
    ::close(m_savedErr);
    m_savedOut = m_savedErr = -1;
  }
  /// What reached both while they were captured.
  std::string Text() const { return ReadAll(m_out) + ReadAll(m_err); }

 private:
  static void Redirect(const fs::path& file, int fd) {
    const int opened = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(opened, 0) << file;
    ::dup2(opened, fd);
    ::close(opened);
  }

  fs::path m_out, m_err;
  int m_savedOut = -1, m_savedErr = -1;
};

/// Sets PATH for its lifetime.
class PathScope {
 public:
  explicit PathScope(const std::string& value) {
    if (const char* old = std::getenv("PATH")) m_old = old;
    ::setenv("PATH", value.c_str(), 1);
  }
  ~PathScope() { ::setenv("PATH", m_old.c_str(), 1); }
  PathScope(const PathScope&) = delete;
  PathScope& operator=(const PathScope&) = delete;

 private:
  std::string m_old;
};

/// The first executable called name on PATH, or empty.
fs::path FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) continue;
    const fs::path candidate = fs::path(folder) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

void WriteScript(const fs::path& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  fs::permissions(path, fs::perms::owner_all);
}

/// Waits up to ten seconds for file to appear.
bool AppearsInTime(const fs::path& file) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(file)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

struct OpenerCase {
  const char* what;
  // The body of the script that stands in for xdg-open. $ARGS and $DONE name the files
  // it must write, the second one last, once it has written everything else.
  const char* script;
  // How long, at least, the script runs before it is done.
  int lingersMs;
};

// 1. talks and fails at once, as xdg-open does where no file manager is installed;
// 2. stays a while before it talks, as a file manager started in the foreground does.
const OpenerCase kOpeners[] = {
    {"talks and fails",
     "printf '%s\\n' \"$@\" >\"$ARGS.tmp\" && mv \"$ARGS.tmp\" \"$ARGS\"\n"
     "i=0; while [ $i -lt 19 ]; do echo \"xdg-open: 882: browser$i: not found\" >&2; i=$((i+1)); done\n"
     "echo 'to standard output'\n"
     ": >\"$DONE\"\n"
     "exit 3\n",
     0},
    {"lingers, then talks",
     "printf '%s\\n' \"$@\" >\"$ARGS.tmp\" && mv \"$ARGS.tmp\" \"$ARGS\"\n"
     "sleep 2\n"
     "echo 'late news' >&2\n"
     ": >\"$DONE\"\n",
     2000},
};

TEST(FolderOpener, StartsXdgOpenWithTheFolderAndKeepsItsWordsOutOfTheToolsOutput) {
  StartQt();
  for (const OpenerCase& c : kOpeners) {
    SCOPED_TRACE(c.what);
    TempFolder temp("opener");
    const fs::path bin = temp.path() / "bin";
    const fs::path folder = temp.path() / "a folder";
    fs::create_directories(bin);
    fs::create_directories(folder);
    const fs::path args = temp.path() / "args", done = temp.path() / "done";
    WriteScript(bin / "xdg-open", "ARGS='" + args.string() + "' DONE='" + done.string() + "'\n" + c.script);
    const PathScope path(bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));

    CapturedOutput output(temp.path());
    const auto start = std::chrono::steady_clock::now();
    const int result = ShellExecute(nullptr, u"open", CString::FromUtf8(folder.string()).c_str(), nullptr, nullptr, 1);
    const auto took = std::chrono::steady_clock::now() - start;
    const bool finished = AppearsInTime(done);
    output.Stop();

    EXPECT_GT(result, 32);
    EXPECT_TRUE(finished) << "xdg-open was not started, or did not finish";
    EXPECT_EQ(ReadAll(args), "file://" + temp.path().string() + "/a%20folder\n");
    EXPECT_EQ(output.Text(), "");
    if (c.lingersMs > 0) {
      EXPECT_LT(took, std::chrono::milliseconds(c.lingersMs / 2)) << "the call waited for xdg-open";
    }
  }
}

// The system's own xdg-open where it finds no file manager: no desktop named, no
// display, no desktop entries, no mailcap. Where a text browser it would fall back to
// is installed it would run that instead, so the test stands back.
TEST(FolderOpener, TheSystemsXdgOpenFindingNoFileManagerLeavesTheToolsOutputClean) {
  const fs::path real = FindOnPath("xdg-open");
  if (real.empty()) GTEST_SKIP() << "no xdg-open on PATH";
  for (const char* browser : {"www-browser", "links2", "elinks", "links", "lynx", "w3m"}) {
    if (!FindOnPath(browser).empty()) GTEST_SKIP() << "xdg-open would start " << browser;
  }
  StartQt();
  TempFolder temp("opener");
  const fs::path bin = temp.path() / "bin", empty = temp.path() / "empty", home = temp.path() / "home";
  for (const fs::path& made : {bin, empty, home}) fs::create_directories(made);
  const fs::path status = temp.path() / "status";
  WriteScript(bin / "xdg-open",
              "env -u DISPLAY -u WAYLAND_DISPLAY -u BROWSER -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION"
              " -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID -u XDG_SESSION_DESKTOP"
              " HOME='" + home.string() + "' XDG_DATA_HOME='" + empty.string() + "' XDG_DATA_DIRS='" +
                  empty.string() + "' XDG_CONFIG_HOME='" + empty.string() + "' XDG_CONFIG_DIRS='" + empty.string() +
                  "' MAILCAPS='" + (empty / "mailcap").string() + "' '" + real.string() + "' \"$@\" </dev/null\n"
                  "echo $? >'" + status.string() + ".tmp' && mv '" + status.string() + ".tmp' '" + status.string() +
                  "'\n");
  const PathScope path(bin.string() + ":" + std::getenv("PATH"));
  // Run as a shell runs it, the same xdg-open talks: else this test could not fail.
  const fs::path direct = temp.path() / "direct";
  ASSERT_EQ(std::system(("'" + (bin / "xdg-open").string() + "' '" + temp.path().string() + "' >'" + direct.string() +
                         "' 2>&1").c_str()),
            0);
  EXPECT_NE(ReadAll(direct), "");
  fs::remove(status);

  CapturedOutput output(temp.path());
  const int result = ShellExecute(nullptr, u"open", CString::FromUtf8(temp.path().string()).c_str(), nullptr, nullptr, 1);
  const bool finished = AppearsInTime(status);
  output.Stop();

  EXPECT_GT(result, 32);
  ASSERT_TRUE(finished) << "xdg-open was not started, or did not finish";
  // It ran and found nothing to open the folder with.
  EXPECT_NE(ReadAll(status), "0\n");
  EXPECT_EQ(output.Text(), "");
}

}  // namespace
