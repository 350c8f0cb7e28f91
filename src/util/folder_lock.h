// One run per output folder: an advisory lock on the folder its output files go to.
#pragma once

#include <string>

namespace qorv::util {

// Holds an exclusive flock(2) on a folder while it lives. The kernel releases the lock when the
// process ends, however it ends (SIGKILL included), so no stale lock can hold a later run back.
class FolderLock {
 public:
  // Takes the lock before any output file is opened. When another process holds it, stops the
  // run (exit status 8): "qorv: another qorv run is writing in '<folder>'". A folder that cannot
  // be opened or locked (a file system without locks) is used without a lock: the output files
  // then report what is wrong with it.
  explicit FolderLock(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Whether the lock is held.
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace qorv::util
