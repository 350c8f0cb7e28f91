// A console for tests: collects everything written, answers reads with empty lines.
#pragma once

#include <string>
#include <string_view>

#include "util/console.h"

namespace qorv::test {

class CaptureConsole final : public util::Console {
 public:
  void line(std::string_view text) override {
    out_ += text;
    out_ += '\n';
  }
  void text(std::string_view text) override { out_ += text; }
  std::string read_line() override {
    ++reads_;
    return {};
  }
  const std::string& out() const { return out_; }
  void clear() { out_.clear(); }
  int reads() const { return reads_; }

 private:
  std::string out_;
  int reads_ = 0;
};

}  // namespace qorv::test
