// Windows: standard output and standard error through buffers of their own.
#include "tools/win32/console_output_win32.h"

#include <io.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>

namespace {

// The C run-time's _O_BINARY (its <fcntl.h>, a name the side rule keeps for the
// POSIX headers): _setmode with it writes the bytes as they are.
constexpr int kBinaryMode = 0x8000;

// Under the size at which WriteFile to a console of older Windows fails for want of
// the console's shared memory; a record of the reader takes about 1.4 KB.
constexpr std::size_t kBufferBytes = 8192;

char g_outBuffer[kBufferBytes];
char g_errBuffer[kBufferBytes];

// std::cout's bytes into a binary stdout with each LF written as CR LF, as the C
// run-time's text mode writes them; its text mode would hand each line to WriteFile
// on its own, whatever the buffer holds. A failed write is the stream's, with the
// C run-time's errno, and sync is fflush, as with the C run-time's own buffer.
class CrLfBuffer : public std::streambuf {
 public:
  explicit CrLfBuffer(std::FILE* file) : m_file(file) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }

  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::streamsize done = 0;
    while (done < n) {
      const auto left = static_cast<std::size_t>(n - done);
      const void* lf = std::memchr(s + done, '\n', left);
      const std::size_t run = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - (s + done)) : left;
      if (run != 0 && std::fwrite(s + done, 1, run, m_file) != run) return done;
      done += static_cast<std::streamsize>(run);
      if (!lf) break;
      if (std::fwrite("\r\n", 1, 2, m_file) != 2) return done;
      ++done;
    }
    return done;
  }

  int sync() override { return std::fflush(m_file) == 0 ? 0 : -1; }

 private:
  std::FILE* m_file;
};

}  // namespace

void BufferConsoleOutput() {
  std::setvbuf(stdout, g_outBuffer, _IOFBF, sizeof g_outBuffer);
  std::setvbuf(stderr, g_errBuffer, _IOFBF, sizeof g_errBuffer);
  if (_setmode(_fileno(stdout), kBinaryMode) != -1) {
    // Never destroyed: the C++ run-time flushes std::cout after every static object
    // of ours is gone.
    static CrLfBuffer* const out = new CrLfBuffer(stdout);
    std::cout.rdbuf(out);
  }
}
