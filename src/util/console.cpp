// Standard output, standard input and standard error.
#include "util/console.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "util/stop_request.h"

namespace qorv::util {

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
