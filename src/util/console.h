// The console: lines to standard output, typed lines from standard input.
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
};

// Standard output (LF line ends) and standard input.
class StdConsole final : public Console {
 public:
  void line(std::string_view text) override;
  void text(std::string_view text) override;
  std::string read_line() override;
};

}  // namespace qorv::util
