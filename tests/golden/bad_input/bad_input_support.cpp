// The bad-input fixtures, and qorv runs with the DRIFT.DVL they leave.
#include "bad_input_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <thread>

#include "support/files.h"

namespace qorv::test {
namespace {

// Runs qorv and gathers what it printed together with what it left on disk. QorvProcess::finish
// and run_qorv both pass their result through with_dvl, which looks for DRIFT.DVL only after the
// run has been collected. good() builds the split fixture once and shares it as a constant. The
// FIFO helpers feed a running program: open first, then write_all.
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
  // The match begins at the line feed before the fourth header. Adding 1 leaves that line feed in
  // head, so text put between head and tail starts on line head_lines + 1.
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

int open_for_writing_when_read(const std::filesystem::path& fifo) {
  for (int i = 0; i < 1000; ++i) {
    // Without a reader this open fails at once, where a blocking one would hang the test.
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      fcntl(fd, F_SETFL, 0);  // blocking writes from here on
      return fd;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

bool write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the bytes, so the next one goes on from there.
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::map<std::string, std::string> files_under(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = fs::relative(it->path(), dir).string();
    // Links come first because the other checks follow them: a link to a folder would be listed as
    // "/".
    if (it->is_symlink()) {
      files[name] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      files[name] = "/";
    } else if (it->is_regular_file()) {
      // A long file by its size and a hash of its bytes, so that a difference stays readable.
      const std::string bytes = read_file(it->path());
      std::uint64_t hash = 14695981039346656037ULL;
      for (const char ch : bytes) hash = (hash ^ static_cast<unsigned char>(ch)) * 1099511628211ULL;
      files[name] = bytes.size() <= 200
                        ? bytes
                        : std::to_string(bytes.size()) + " bytes, hash " + std::to_string(hash);
    } else {
      files[name] = "(special)";
    }
  }
  return files;
}

}  // namespace qorv::test
