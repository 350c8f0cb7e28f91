// The output folder locks.
#include "util/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "util/file_identity.h"
#include "util/message_text.h"
#include "util/run_stop.h"
#include "util/text_file.h"

namespace qorv::util {
namespace {

// The lock file of a folder that cannot be opened for reading.
constexpr const char* kLockFileName = ".qorv.lock";

[[noreturn]] void lock_stop(const std::string& folder, int error) {
  throw RunStop{ExitStatus::kOutputFolderBusy, "qorv: cannot lock the output folder " +
                                                   quoted(folder) + ": " + system_reason(error)};
}

}  // namespace

FolderLock::FolderLock(const std::string& folder) {
  const std::string name = folder.empty() ? "." : folder;
  // The lock belongs to the open file, so close-on-exec keeps a program started from this process
  // from inheriting the descriptor and holding the lock on.
  fd_ = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0 && errno == EACCES) {
    // A folder that may be written but not read: its lock file stands for it.
    fd_ = ::open((name + "/" + kLockFileName).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  }
  if (fd_ < 0) {
    // errno comes from whichever open ran last. Returning here leaves fd_ at -1, so held() is
    // false and the destructor closes nothing.
    if (errno == ENOENT) return;
    lock_stop(folder, errno);
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
  // Saved first because close may change errno. The constructor throws below, so the destructor
  // will not run and the descriptor has to be closed by hand.
  const int error = errno;
  ::close(fd_);
  fd_ = -1;
  if (error == EWOULDBLOCK) {
    throw RunStop{ExitStatus::kOutputFolderBusy,
                  "qorv: another qorv run is writing in " + quoted(folder)};
  }
  lock_stop(folder, error);
}

// The source is left with -1, so its destructor does not close the descriptor and drop the lock
// when the vector in FolderLocks grows and moves its elements.
FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

void FolderLocks::add(const std::string& folder) {
  const std::string identity = file_identity(folder.empty() ? "." : folder);
  if (std::find(identities_.begin(), identities_.end(), identity) != identities_.end()) return;
  // Throws when the lock is refused, before the identity and the name are recorded.
  locks_.emplace_back(folder);
  identities_.push_back(identity);
  folders_.push_back(folder);
}

}  // namespace qorv::util
