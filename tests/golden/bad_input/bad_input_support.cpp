// The bad-input fixtures, and qorv runs with the DRIFT.DVL they leave.
#include "bad_input_support.h"

#include <filesystem>
#include <system_error>

#include "support/files.h"

namespace qorv::test {
namespace {

Outcome with_dvl(ProgramRun run, const std::filesystem::path& dir) {
  Outcome o;
  static_cast<ProgramRun&>(o) = std::move(run);
  const std::filesystem::path dvl = dir / "DRIFT.DVL";
  std::error_code error;  // a loop of links is no DRIFT.DVL
  o.has_dvl = std::filesystem::exists(dvl, error);
  if (o.has_dvl && std::filesystem::is_regular_file(dvl, error)) {
    o.dvl = text_lines(read_file(dvl));
  }
  return o;
}

}  // namespace

std::string fixture(const char* name) {
  return read_file(std::filesystem::path(QORV_TEST_DATA) / name);
}

GoodFile::GoodFile() : text(fixture("good.sky")) {
  const std::size_t at = text.find("\n  1  5.1 24099161014");
  head = text.substr(0, at + 1);
  tail = text.substr(at + 1);
  for (char c : head) head_lines += c == '\n' ? 1 : 0;
}

const GoodFile& good() {
  static const GoodFile kGood;
  return kGood;
}

std::string settings() { return fixture("drift.onl"); }

Outcome QorvProcess::finish(double timeout_seconds) {
  return with_dvl(ProgramProcess::finish(timeout_seconds), dir_);
}

Outcome run_qorv(const std::filesystem::path& dir, const std::vector<std::string>& args,
                 bool interrupt) {
  return with_dvl(run_program(QORV_EXE, dir, args, interrupt), dir);
}

}  // namespace qorv::test
