// Output files written under a temporary name and renamed into place.
#include "util/output_commit.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <utility>

namespace qorv::util {
namespace {

// Links followed before a path is taken for a loop (the kernel's own limit).
constexpr int kMaxLinks = 40;
// The longest name a folder entry takes; a temporary name cuts the file's name to keep within.
constexpr std::size_t kMaxEntryName = 255;

std::string temporary_path(const std::string& target) {
  const std::string folder = folder_of(target);
  std::string name = target.substr(folder.size());
  const std::string tail = std::string(kTemporaryMark) + std::to_string(::getpid());
  if (1 + name.size() + tail.size() > kMaxEntryName) name.resize(kMaxEntryName - 1 - tail.size());
  return folder + "." + name + tail;
}

// The process id a temporary name ends with, or 0 when the name is not one of ours.
pid_t temporary_owner(std::string_view name) {
  if (name.empty() || name.front() != '.') return 0;
  const std::size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark == 0) return 0;
  const std::string_view digits = name.substr(mark + std::strlen(kTemporaryMark));
  pid_t pid = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (ec != std::errc() || end != digits.data() + digits.size() || pid <= 0) return 0;
  return pid;
}

}  // namespace

std::string resolve_links(const std::string& path, int& error) {
  error = 0;
  std::string current = path;
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0) {
      if (errno != ENOENT) error = errno;
      return current;
    }
    if (!S_ISLNK(st.st_mode)) return current;
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
    const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    if (n < 0) {
      error = errno;
      return current;
    }
    link.resize(static_cast<std::size_t>(n));
    current = !link.empty() && link.front() == '/' ? link : folder_of(current) + link;
  }
  error = ELOOP;
  return current;
}

OutputCommit::OutputCommit(OutputCommit&& other) noexcept
    : path_(std::move(other.path_)),
      target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      direct_(other.direct_),
      pending_(std::exchange(other.pending_, false)),
      replaces_(other.replaces_),
      mode_(other.mode_) {}

OutputCommit& OutputCommit::operator=(OutputCommit&& other) noexcept {
  if (this != &other) {
    abort();
    path_ = std::move(other.path_);
    target_ = std::move(other.target_);
    temporary_ = std::move(other.temporary_);
    direct_ = other.direct_;
    pending_ = std::exchange(other.pending_, false);
    replaces_ = other.replaces_;
    mode_ = other.mode_;
  }
  return *this;
}

int OutputCommit::begin(const std::string& path) {
  abort();
  path_ = path;
  direct_ = false;
  replaces_ = false;
  temporary_.clear();
  if (path.empty()) return ENOENT;
  int error = 0;
  target_ = resolve_links(path, error);
  if (error != 0) return error;
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) {
      direct_ = true;
      pending_ = true;
      return 0;
    }
    replaces_ = true;
    mode_ = st.st_mode & 07777;
  }
  temporary_ = temporary_path(target_);
  ::unlink(temporary_.c_str());
  pending_ = true;
  return 0;
}

int OutputCommit::open_flags() const {
  return direct_ ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY | O_CREAT | O_EXCL;
}

int OutputCommit::commit() {
  if (!pending_) return 0;
  pending_ = false;
  if (direct_) return 0;
  // The new file takes the permissions of the one it replaces, as a file emptied and written
  // again would have kept them.
  if (replaces_) ::chmod(temporary_.c_str(), mode_);
  if (::rename(temporary_.c_str(), target_.c_str()) == 0) return 0;
  const int error = errno;
  ::unlink(temporary_.c_str());
  return error;
}

void OutputCommit::abort() {
  if (!pending_) return;
  pending_ = false;
  if (!direct_) ::unlink(temporary_.c_str());
}

void remove_stale_temporaries(const std::string& folder) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return;
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t owner = temporary_owner(entry->d_name);
    if (owner == 0) continue;
    // A process that still runs (qorv-plot writing beside us) keeps its file.
    if (owner == ::getpid() || ::kill(owner, 0) == 0 || errno != ESRCH) continue;
    ::unlink((prefix + entry->d_name).c_str());
  }
  ::closedir(dir);
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return path.substr(0, slash + 1);
}

}  // namespace qorv::util
