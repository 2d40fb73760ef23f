#pragma once

// Runs a step that must end in bounded time in a child process, so that a step that
// would wait for ever fails the test instead of holding it (POSIX only).

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace testsupport {

/// What act gave, run in a forked child; "(did not end within N seconds)" when the
/// child was still running after seconds, and was killed.
inline std::string RunWithin(int seconds, const std::function<std::string()>& act) {
  int fds[2];
  if (::pipe(fds) != 0) return "(no pipe)";
  const pid_t pid = ::fork();
  if (pid < 0) return "(no fork)";
  if (pid == 0) {
    ::close(fds[0]);
    const std::string result = act();
    if (::write(fds[1], result.data(), result.size()) < 0) ::_exit(1);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string result;
  pollfd ready{fds[0], POLLIN, 0};
  bool ended = false;
  for (;;) {
    if (::poll(&ready, 1, seconds * 1000) <= 0) break;
    char buffer[512];
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n <= 0) {
      ended = n == 0;
      break;
    }
    result.append(buffer, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  if (!ended) ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return ended ? result : "(did not end within " + std::to_string(seconds) + " seconds)";
}

}  // namespace testsupport
