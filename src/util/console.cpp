// Standard output, standard input and standard error.
#include "util/console.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "util/stop_request.h"

namespace qorv::util {

namespace {

// Whether the standard output is a pipe, a FIFO, a terminal or a device, which may take nothing
// for ever: it is written in pieces it takes without blocking.
bool output_streams() {
  struct stat st {};
  return ::fstat(STDOUT_FILENO, &st) != 0 || !S_ISREG(st.st_mode);
}

// The write of the standard output's stream: waits until the output takes bytes, in steps of a
// quarter of a second, so that a stop request ends a write nobody reads on any thread (the stop
// signal may have gone to another thread than the writing one). A write given up for a stop is
// a failed write (EINTR).
ssize_t write_standard_output(void* cookie, const char* bytes, std::size_t size) {
  const bool streams = *static_cast<const bool*>(cookie);
  constexpr int kStepMilliseconds = 250;
  std::size_t done = 0;
  while (done < size) {
    pollfd ready_for{STDOUT_FILENO, POLLOUT, 0};
    // Once a stop is requested, a write that would wait fails at once.
    const int ready = ::poll(&ready_for, 1, stop_requested() ? 0 : kStepMilliseconds);
    if (ready <= 0 && (ready == 0 || errno == EINTR)) {
      if (stop_requested()) {
        errno = EINTR;
        return -1;
      }
      continue;
    }
    const std::size_t piece = streams ? std::min<std::size_t>(size - done, PIPE_BUF) : size - done;
    const ssize_t n = ::write(STDOUT_FILENO, bytes + done, piece);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN) && !stop_requested()) continue;
    if (n == 0) errno = EIO;
    return -1;
  }
  return static_cast<ssize_t>(size);
}

}  // namespace

void make_standard_output_stoppable() {
  const cookie_io_functions_t io{nullptr, write_standard_output, nullptr, nullptr};
  // The stream that replaces stdout is never closed: it lives as long as the process.
  // What the standard output is, looked at once: its kind does not change while the process runs.
  static const bool streams = output_streams();
  std::FILE* stream = ::fopencookie(const_cast<bool*>(&streams), "w", io);
  if (stream == nullptr) return;
  std::setvbuf(stream, nullptr, ::isatty(STDOUT_FILENO) != 0 ? _IOLBF : _IOFBF, BUFSIZ);
  std::fflush(stdout);
  stdout = stream;
}

void Console::note(std::string_view text) {
  // The console lines written so far come first.
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
}

void StdConsole::put(std::string_view text, bool line_end) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                       (!line_end || std::fputc('\n', stdout) != EOF);
  if (!written && write_error_ == 0) write_error_ = errno;
}

void StdConsole::line(std::string_view text) { put(text, true); }

void StdConsole::text(std::string_view text) {
  put(text, false);
  errno = 0;
  if (std::fflush(stdout) != 0 && write_error_ == 0) write_error_ = errno;
}

std::string StdConsole::read_line() {
  std::fflush(stdout);
  constexpr int kStepMilliseconds = 250;
  for (;;) {
    const std::size_t lf = typed_.find('\n');
    if (lf != std::string::npos) {
      std::string line = typed_.substr(0, lf);
      typed_.erase(0, lf + 1);
      return line;
    }
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&input, 1, kStepMilliseconds);
    throw_if_stop_requested();
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    std::array<char, 4096> bytes{};
    const ssize_t n = ready < 0 ? -1 : ::read(STDIN_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) {
      typed_.append(bytes.data(), static_cast<std::size_t>(n));
      continue;
    }
    // The end of input (or input that cannot be read): what was typed counts as the line.
    std::string line = std::move(typed_);
    typed_.clear();
    return line;
  }
}

}  // namespace qorv::util
