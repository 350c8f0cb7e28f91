// One run per output: an advisory lock on every folder the run's output files go to.
#pragma once

#include <string>
#include <vector>

namespace qorv::util {

// Holds an exclusive flock(2) on a folder while it lives. The kernel releases the lock when the
// process ends, however it ends (SIGKILL included), so no stale lock can hold a later run back.
class FolderLock {
 public:
  // Takes the lock before any output file is opened. When another process holds it, stops the
  // run (exit status 8): "qorv: another qorv run is writing in '<folder>'". A folder that cannot
  // be read (mode 0300) is locked through the file ".qorv.lock" in it. A folder that cannot be
  // locked at all (a file system without locks) stops the run too, with status 8 and the reason:
  // "qorv: cannot lock the output folder '<folder>': <reason>". A missing folder is not locked:
  // nothing can be written there, and the output file that tries says so.
  explicit FolderLock(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&&) = delete;

  // Whether the lock is held.
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The locks of every folder a run writes in: each folder once (by identity), taken in the order
// they are added.
class FolderLocks {
 public:
  // Locks `folder` unless a folder of the same identity is locked already (a process holding two
  // locks of one folder would be its own second run).
  void add(const std::string& folder);
  // The folders locked, as given.
  const std::vector<std::string>& folders() const { return folders_; }

 private:
  std::vector<std::string> folders_;
  std::vector<std::string> identities_;
  std::vector<FolderLock> locks_;
};

}  // namespace qorv::util
