// A console for tests: collects everything written (the console lines and, apart, the stderr
// notes), answers reads with empty lines.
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
  void note(std::string_view text) override {
    err_ += text;
    err_ += '\n';
  }
  const std::string& out() const { return out_; }
  // The notes, each ended by a line feed.
  const std::string& err() const { return err_; }
  void clear() {
    out_.clear();
    err_.clear();
  }
  int reads() const { return reads_; }

 private:
  std::string out_;
  std::string err_;
  int reads_ = 0;
};

}  // namespace qorv::test
