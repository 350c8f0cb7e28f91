// Scratch folders of the tests: one per test (or run) that goes away with it, one per process for
// loose scratch files, and a working directory set for a while.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qorv::test {

// A new, empty directory in the system's temporary folder ($TMPDIR, else /tmp), named
// "<prefix>-XXXXXX" and unique however many processes run at once; it is removed with everything
// in it when the object goes. Throws std::runtime_error when it cannot be made.
class ScratchDir {
 public:
  explicit ScratchDir(std::string_view prefix = "qorv");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` inside the directory.
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The scratch directory of this process: made at the first call, removed when the process exits.
const ScratchDir& process_scratch_dir();

// The path of `name` in the process's scratch directory (nothing is written).
std::string scratch_path(std::string_view name);

// Writes `bytes` as the file `name` in the process's scratch directory; its path.
std::string write_scratch(std::string_view name, std::string_view bytes);

// Makes `dir` the working directory while the object lives; the previous one comes back after.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& dir);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

// A scratch directory that is the working directory while the object lives (a run that writes its
// reports into the working directory).
class InScratchDir {
 public:
  explicit InScratchDir(std::string_view prefix = "qorv") : dir_(prefix), in_dir_(dir_.path()) {}
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  ScratchDir dir_;
  WorkingDirectory in_dir_;
};

}  // namespace qorv::test
