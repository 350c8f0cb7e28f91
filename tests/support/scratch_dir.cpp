// Scratch folders of the tests.
#include "support/scratch_dir.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

#include "support/files.h"

namespace qorv::test {

// Ties folders and the working directory to object lifetimes: constructors create or enter and
// throw on failure, destructors undo it and swallow errors. The loose scratch files share one
// folder, held by a function-local static.
ScratchDir::ScratchDir(std::string_view prefix) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp replaces the X's inside the string itself, so pattern holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a scratch directory " + pattern);
  }
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

const ScratchDir& process_scratch_dir() {
  static const ScratchDir dir("qorv-scratch");
  return dir;
}

std::string scratch_path(std::string_view name) { return (process_scratch_dir() / name).string(); }

std::string write_scratch(std::string_view name, std::string_view bytes) {
  std::string path = scratch_path(name);
  write_file(path, bytes);
  return path;
}

WorkingDirectory::WorkingDirectory(const std::filesystem::path& dir)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(dir);
}

// InScratchDir declares this member after its folder, so the working directory is left before the
// folder is removed.
WorkingDirectory::~WorkingDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

}  // namespace qorv::test
