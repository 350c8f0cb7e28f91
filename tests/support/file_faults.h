// Faults of the file system for tests: a file size limit past which every write fails, and reads
// that fail after a given number of bytes.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include "util/text_file.h"

namespace qorv::test {

// While it lives, a write past `bytes` bytes of any file of this process fails with EFBIG ("File
// too large"), as a full disk fails it with ENOSPC: the file size limit (RLIMIT_FSIZE), with
// SIGXFSZ ignored so that the write returns its error. The earlier limit comes back after.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(long long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  struct sigaction previous_action_ {};
};

// A read function that reads the file as read(2) does for its first `good_bytes` bytes and then
// fails with `error` (EIO: "Input/output error") at every call.
util::TextInFile::ReadFunction failing_read(long long good_bytes, int error);

}  // namespace qorv::test
