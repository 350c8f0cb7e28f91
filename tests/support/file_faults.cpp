// Faults of the file system for tests.
#include "support/file_faults.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace qorv::test {

// Installs faults that a test can switch on in its own process, at two levels. FileSizeLimit
// changes process-wide state for its lifetime, while failing_read affects only the file object
// that is given the returned function.
FileSizeLimit::FileSizeLimit(long long bytes) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &previous_action_);
  getrlimit(RLIMIT_FSIZE, &previous_);
  // Only the soft limit is lowered; the hard limit stays, so the destructor can raise it back
  // without privileges.
  rlimit limit = previous_;
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &previous_);
  sigaction(SIGXFSZ, &previous_action_, nullptr);
}

util::TextInFile::ReadFunction failing_read(long long good_bytes, int error) {
  // Shared by the copies the file keeps of the function.
  auto left = std::make_shared<long long>(good_bytes);
  return [left, error](int fd, char* buffer, std::size_t size) -> long long {
    if (*left <= 0) {
      errno = error;
      return -1;
    }
    // Clipped to what is left: with 10 good bytes and a buffer of 8, calls return 8, then 2, then
    // -1.
    const auto wanted =
        static_cast<std::size_t>(std::min<long long>(*left, static_cast<long long>(size)));
    const ssize_t n = ::read(fd, buffer, wanted);
    if (n > 0) *left -= n;
    return n;
  };
}

}  // namespace qorv::test
