// A progress line for long runs: one self-rewriting line on stderr, only when stderr is a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace qorv::util {

class ProgressLine {
 public:
  // `enabled` false makes every call a no-op (stderr is not a terminal, or a test).
  explicit ProgressLine(bool enabled) : enabled_(enabled) {}
  ~ProgressLine() { finish(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // True when stderr is a terminal.
  static bool stderr_is_terminal();

  // Called for every subcase; redraws the line at most four times a second. `fraction()` gives
  // the share of the data file read (0..1, negative when unknown); it is only asked for when the
  // line is redrawn, so a disabled line costs one test per subcase.
  template <typename Fraction>
  void subcase(Fraction fraction, std::int64_t intervals) {
    if (!enabled_) return;
    ++subcases_;
    if ((subcases_ & 255) != 0) return;
    redraw(fraction(), intervals);
  }
  // Erases the line (at the end of a pass or of the run).
  void finish();

 private:
  void redraw(double fraction, std::int64_t intervals);

  bool enabled_;
  bool shown_ = false;
  std::int64_t subcases_ = 0;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_ = start_;
};

}  // namespace qorv::util
