// The console: lines to standard output, typed lines from standard input, and messages on
// standard error.
#pragma once

#include <string>
#include <string_view>

namespace qorv::util {

class Console {
 public:
  virtual ~Console() = default;
  // Writes text and ends the line.
  virtual void line(std::string_view text) = 0;
  // Writes text without ending the line (a prompt, or a line left open).
  virtual void text(std::string_view text) = 0;
  // Reads one typed line; the end of input counts as an empty line.
  virtual std::string read_line() = 0;
  // Writes a message line on stderr, apart from the console lines ("qorv: waiting for ..."):
  // standard output keeps the console lines alone.
  virtual void note(std::string_view text);
};

// Standard output (LF line ends) and standard input.
// Replaces stdout with a stream on the same descriptor whose writes wait in steps and end when a
// stop is requested, so that a standard output nobody reads (a pipe, a FIFO) cannot hold a stop
// back. Called by the program entry before it writes anything.
void make_standard_output_stoppable();

class StdConsole final : public Console {
 public:
  void line(std::string_view text) override;
  void text(std::string_view text) override;
  // Waits for the line in steps of a quarter of a second, so that a stop request ends the wait
  // on any thread.
  std::string read_line() override;
  // The error number of the first write to standard output that failed, 0 while none has: a
  // later flush no longer knows the reason.
  int write_error() const { return write_error_; }

 private:
  // Writes `text` (and a line end) to standard output and keeps the reason of a first failure.
  void put(std::string_view text, bool line_end);

  std::string typed_;  // bytes read from standard input, not yet delivered as a line
  int write_error_ = 0;
};

}  // namespace qorv::util
