// Outputs that appear whole: a file is written under a temporary name in the folder it goes to
// and renamed into place when it is complete, so that a reader (or a later run, after a failure
// or a kill) sees the previous file or the new one, never a part of it.
#pragma once

#include <sys/types.h>

#include <string>

namespace qorv::util {

// The temporary files are named ".<name>.qorv-tmp.<process id>" beside the file they become.
inline constexpr const char* kTemporaryMark = ".qorv-tmp.";

// One output file on its way to its place. begin() decides where the bytes go: a regular file
// (or a missing one) is written under a temporary name and renamed onto its path by commit(); on
// a symbolic link, onto the file the link leads to (the link stays); a device or a FIFO (a printer
// behind PRN) is written directly. Whoever writes the file (a line writer of ours, or a library
// that takes a file name) opens write_path(). An output that is not committed is abandoned when
// the object ends: its temporary file is removed and the previous file stays as it was.
class OutputCommit {
 public:
  OutputCommit() = default;
  ~OutputCommit() { abort(); }
  OutputCommit(const OutputCommit&) = delete;
  OutputCommit& operator=(const OutputCommit&) = delete;
  OutputCommit(OutputCommit&& other) noexcept;
  OutputCommit& operator=(OutputCommit&& other) noexcept;

  // Prepares the output `path` (abandoning one prepared before): 0, or the error number of a path
  // that can never take the file (EISDIR: a folder in its place; ELOOP: a loop of links; an
  // empty path: ENOENT). A temporary file of the same name left by an earlier process is removed.
  int begin(const std::string& path);
  // The path the writer opens.
  const std::string& write_path() const { return direct_ ? target_ : temporary_; }
  // The open(2) flags write_path() is opened with: a temporary file is created anew (O_EXCL), a
  // device or a FIFO is opened as it is.
  int open_flags() const;
  // Whether the file is written directly (a device or a FIFO): nothing to rename, nothing to
  // remove.
  bool direct() const { return direct_; }
  // The path as given (for messages) and the file the output becomes.
  const std::string& path() const { return path_; }
  const std::string& target() const { return target_; }
  // Whether an output is prepared and neither committed nor abandoned yet.
  bool pending() const { return pending_; }

  // Puts the written file in place (a file it replaces keeps its permissions): 0, or the error
  // number of the rename that failed (the temporary file is removed then).
  int commit();
  // Removes the temporary file; the file at the path stays as it was.
  void abort();

 private:
  std::string path_;
  std::string target_;
  std::string temporary_;
  bool direct_ = false;
  bool pending_ = false;
  bool replaces_ = false;  // a regular file is at the target: its mode goes to the new one
  mode_t mode_ = 0;
};

// The file a path names after its symbolic links are followed (a missing file or a dangling link
// gives the path it would have); `error` is set to ELOOP for a loop of links, or to the error of
// an lstat that fails for another reason than a missing file.
std::string resolve_links(const std::string& path, int& error);

// The folder of a file, with its "/" ("" for the working directory, "/" for a file in the root).
std::string folder_of(const std::string& path);

// Removes the temporary files in `folder` left by processes that no longer run (a killed run);
// called with the folder's lock held. Files it cannot remove are left.
void remove_stale_temporaries(const std::string& folder);

}  // namespace qorv::util
