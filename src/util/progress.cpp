// The progress line on stderr.
#include "util/progress.h"

#include <unistd.h>

namespace qorv::util {

// Rewrites one status line in place with a carriage return and blanks it at the end; redraw sets
// shown_, and finish writes only when it is set, so calling it twice is harmless.
bool ProgressLine::stderr_is_terminal() { return isatty(STDERR_FILENO) == 1; }

void ProgressLine::redraw(double fraction, std::int64_t intervals) {
  auto now = std::chrono::steady_clock::now();
  if (now - last_ < std::chrono::milliseconds(250)) return;
  last_ = now;
  double seconds = std::chrono::duration<double>(now - start_).count();
  double rate = seconds > 0.0 ? static_cast<double>(subcases_) / seconds : 0.0;
  if (fraction >= 0.0) {
    // The trailing blanks cover the tail of a longer line drawn before, as \r only moves the
    // cursor back.
    std::fprintf(stderr, "\r qorv: %3.0f%% read, %8.0f subcases/s, %lld intervals   ",
                 fraction * 100.0, rate, static_cast<long long>(intervals));
  } else {
    std::fprintf(stderr, "\r qorv: %8.0f subcases/s, %lld intervals   ", rate,
                 static_cast<long long>(intervals));
  }
  std::fflush(stderr);
  shown_ = true;
}

void ProgressLine::finish() {
  if (!shown_) return;
  std::fprintf(stderr, "\r%70s\r", "");
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace qorv::util
