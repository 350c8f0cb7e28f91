// Text files with LF or CR LF input line ends and CR LF output line ends, read and written with
// read(2) and write(2) through buffers of their own, every call checked.
#include "util/text_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

#include "util/message_text.h"
#include "util/run_stop.h"
#include "util/stop_request.h"

namespace qorv::util {
namespace {

// The two forms of strerror_r: the GNU one gives the text, the POSIX one fills the buffer.
[[maybe_unused]] const char* reason_text(const char* gnu, const char*) { return gnu; }
[[maybe_unused]] const char* reason_text(int, const char* buffer) { return buffer; }

// Bytes a pipe that is ready for writing takes without blocking.
constexpr std::size_t kPipePiece = PIPE_BUF;

// Waits until the file takes bytes (or has an error for the write to report); false when a stop
// is requested while it takes none.
bool wait_writable(int fd) {
  constexpr int kStepMilliseconds = 250;
  for (;;) {
    pollfd out{fd, POLLOUT, 0};
    const int ready = ::poll(&out, 1, kStepMilliseconds);
    if (ready > 0 || (ready < 0 && errno != EINTR)) return true;
    if (stop_requested()) return false;
  }
}

}  // namespace

int open_file(const std::string& path, int flags) {
  for (;;) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EINTR) return fd;
    throw_if_stop_requested();
  }
}

std::string system_reason(int error) {
  char buffer[256] = {};
  return reason_text(strerror_r(error, buffer, sizeof buffer), buffer);
}

int finish_stdout(std::string_view program, int code) {
  if (code != 0) return code;
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int reason = errno;
  if (flushed && std::ferror(stdout) == 0) return code;
  const std::string why = reason != 0 ? system_reason(reason) : "a write failed";
  std::fprintf(stderr, "%.*s: cannot write the standard output: %s\n",
               static_cast<int>(program.size()), program.data(), why.c_str());
  return static_cast<int>(ExitStatus::kWriteFailed);
}

void read_stop(const std::string& path, int error) {
  throw RunStop{ExitStatus::kReadFailed,
                "qorv: cannot read " + quoted(path) + ": " + system_reason(error)};
}

void write_stop(const std::string& path, int error) {
  throw RunStop{ExitStatus::kWriteFailed,
                "qorv: cannot write " + quoted(path) + ": " + system_reason(error)};
}

bool open_error_may_clear(int error) {
  return error == EACCES || error == EPERM || error == EBUSY || error == ETXTBSY;
}

std::string open_retry_note(const std::string& path, int error) {
  return "qorv: cannot open " + quoted(path) + ": " + system_reason(error) +
         "; trying again every minute";
}

TextInFile::TextInFile(TextInFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      open_(std::exchange(other.open_, false)),
      open_error_(other.open_error_),
      paths_(std::move(other.paths_)),
      next_path_(other.next_path_),
      path_(std::move(other.path_)),
      line_number_(other.line_number_),
      size_(other.size_),
      filled_(other.filled_),
      at_end_(other.at_end_),
      looking_(other.looking_),
      buffer_(std::move(other.buffer_)),
      begin_(std::exchange(other.begin_, 0)),
      end_(std::exchange(other.end_, 0)),
      read_(std::move(other.read_)),
      opener_(std::move(other.opener_)),
      source_(std::move(other.source_)) {}

TextInFile& TextInFile::operator=(TextInFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    open_ = std::exchange(other.open_, false);
    open_error_ = other.open_error_;
    paths_ = std::move(other.paths_);
    next_path_ = other.next_path_;
    path_ = std::move(other.path_);
    line_number_ = other.line_number_;
    size_ = other.size_;
    filled_ = other.filled_;
    at_end_ = other.at_end_;
    looking_ = other.looking_;
    buffer_ = std::move(other.buffer_);
    begin_ = std::exchange(other.begin_, 0);
    end_ = std::exchange(other.end_, 0);
    read_ = std::move(other.read_);
    opener_ = std::move(other.opener_);
    source_ = std::move(other.source_);
  }
  return *this;
}

bool TextInFile::open(const std::string& path) { return open_sequence({path}); }

bool TextInFile::open_current() {
  path_ = paths_[next_path_];
  if (opener_) {
    source_ = opener_(next_path_, path_);
    if (source_ != nullptr) {
      fd_ = -1;
      return true;
    }
  }
  fd_ = open_file(path_, O_RDONLY);
  return fd_ >= 0;
}

bool TextInFile::open_sequence(std::vector<std::string> paths, SourceOpener opener) {
  close();
  opener_ = std::move(opener);
  paths_ = std::move(paths);
  next_path_ = 0;
  path_.clear();
  line_number_ = 0;
  filled_ = 0;
  at_end_ = false;
  looking_ = false;
  // The size of the stream is known when every file is a regular one.
  size_ = 0;
  for (const std::string& p : paths_) {
    struct stat st {};
    if (stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      size_ = -1;
      break;
    }
    size_ += st.st_size;
  }
  if (opener_) size_ = -1;
  if (buffer_ == nullptr) buffer_ = std::make_unique<char[]>(kReadBufferSize);
  if (!paths_.empty()) {
    if (!open_current()) {
      open_error_ = errno;
      return false;
    }
    next_path_ = 1;
  }
  open_ = true;
  return true;
}

bool TextInFile::open_next() {
  if (next_path_ >= paths_.size()) return false;
  // A look keeps the bytes of one file only.
  if (looking_ && end_ > 0) return false;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  source_.reset();
  line_number_ = 0;
  at_end_ = false;
  const bool opened = open_current();
  ++next_path_;
  if (!opened) data_file_stop(path_, errno);
  return true;
}

double TextInFile::fraction_read() const {
  if (fd_ < 0 || size_ <= 0) return -1.0;
  // The bytes still in the buffer have not been read as far as the lines are concerned.
  const long long consumed = filled_ - static_cast<long long>(end_ - begin_);
  return static_cast<double>(consumed) / static_cast<double>(size_);
}

void TextInFile::close() {
  // Nothing was written: a failing close loses nothing.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  source_.reset();
  opener_ = nullptr;
  open_ = false;
  begin_ = 0;
  end_ = 0;
}

std::size_t TextInFile::read_file(char* to, std::size_t room) {
  if (source_ != nullptr && !at_end_ && room > 0) {
    throw_if_stop_requested();
    const std::size_t n = source_->read(to, room);
    filled_ += static_cast<long long>(n);
    if (n == 0) at_end_ = true;
    return n;
  }
  if (fd_ < 0 || at_end_ || room == 0) return 0;
  for (;;) {
    throw_if_stop_requested();
    const long long n = read_ ? read_(fd_, to, room) : ::read(fd_, to, room);
    if (n > 0) {
      filled_ += n;
      return static_cast<std::size_t>(n);
    }
    if (n == 0) {
      at_end_ = true;
      return 0;
    }
    // An interrupted read is tried again, unless the interruption was a stop request.
    if (errno != EINTR) read_stop(path_, errno);
  }
}

bool TextInFile::fill() {
  if (looking_) {
    // The bytes looked at stay where they are; the new ones follow them.
    const std::size_t n = read_file(buffer_.get() + end_, kReadBufferSize - end_);
    end_ += n;
    return n > 0;
  }
  begin_ = 0;
  end_ = read_file(buffer_.get(), kReadBufferSize);
  return end_ > 0;
}

void TextInFile::begin_look() {
  // The stream has just been opened: nothing is in the buffer yet.
  begin_ = 0;
  end_ = 0;
  looking_ = open_;
}

void TextInFile::end_look() {
  if (!looking_) return;
  looking_ = false;
  // The file the bytes looked at came from is the current one (the look passed only files that
  // gave none), read again from its first line.
  begin_ = 0;
  line_number_ = 0;
}

std::size_t TextInFile::read_bytes(char* to) {
  if (!open_) return 0;
  if (begin_ < end_) {
    const std::size_t n = end_ - begin_;
    std::memcpy(to, buffer_.get() + begin_, n);
    begin_ = 0;
    end_ = 0;
    return n;
  }
  return read_file(to, kReadBufferSize);
}

bool TextInFile::next_file() { return open_ && open_next(); }

bool TextInFile::fill_from_sequence() {
  while (!fill()) {
    if (!open_next()) return false;
  }
  return true;
}

bool TextInFile::read_line(std::string& line) {
  line.clear();
  if (!open_) return false;
  if (begin_ == end_ && !fill_from_sequence()) return false;
  // The line runs to the next LF or to the end of the file; only its first kMaxLineLength bytes
  // are kept.
  for (;;) {
    const char* start = buffer_.get() + begin_;
    const std::size_t available = end_ - begin_;
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', available));
    const std::size_t length = lf != nullptr ? static_cast<std::size_t>(lf - start) : available;
    if (line.size() < kMaxLineLength) {
      line.append(start, std::min(length, kMaxLineLength - line.size()));
    }
    if (lf != nullptr) {
      begin_ += length + 1;
      break;
    }
    begin_ = end_;
    if (!fill()) break;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  ++line_number_;
  return true;
}

void conversion_stop(const TextInFile& file, std::string_view what) {
  conversion_stop(file.path(), file.line_number(), what);
}

std::string conversion_message(const std::string& path, long line, std::string_view what) {
  return "qorv: " + escaped(path) + ":" + std::to_string(line) + ": cannot read the " +
         std::string(what);
}

void conversion_stop(const std::string& path, long line, std::string_view what) {
  throw RunStop{ExitStatus::kInputConversion, conversion_message(path, line, what)};
}

void data_file_stop(const std::string& path, int error) {
  if (error == ENOENT) throw RunStop{ExitStatus::kNoData, "qorv: no data file " + quoted(path)};
  read_stop(path, error);
}

bool TextOutFile::open(const std::string& path) {
  abandon();
  path_ = path;
  buffer_.clear();
  if (const int error = commit_.begin(path); error != 0) {
    open_error_ = error;
    return false;
  }
  fd_ = open_file(commit_.write_path(), commit_.open_flags());
  if (fd_ < 0) {
    open_error_ = errno;
    commit_.abort();
    return false;
  }
  struct stat st {};
  regular_ = fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
  buffer_.reserve(kWriteBufferSize + kMaxLineLength);
  return true;
}

void TextOutFile::close() {
  if (fd_ < 0) return;
  flush();
  const int fd = std::exchange(fd_, -1);
  // An error of close means bytes already written may be lost: the file is not put in place.
  if (::close(fd) != 0 && errno != EINTR) {
    const int error = errno;
    commit_.abort();
    write_stop(path_, error);
  }
  if (const int error = commit_.commit(); error != 0) write_stop(path_, error);
}

void TextOutFile::abandon() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  buffer_.clear();
  commit_.abort();
}

void TextOutFile::raw(std::string_view bytes) {
  if (fd_ < 0) return;
  buffer_.append(bytes);
  if (buffer_.size() >= kWriteBufferSize) flush();
}

void TextOutFile::lines(std::string_view bytes) {
  if (fd_ < 0 || bytes.empty()) return;
  buffer_.append(bytes);
  if (buffer_.size() >= kWriteBufferSize) flush();
}

void TextOutFile::line(std::string_view bytes) {
  if (fd_ < 0) return;
  buffer_.append(bytes);
  buffer_.append("\r\n");
  if (buffer_.size() >= kWriteBufferSize) flush();
}

void TextOutFile::flush() {
  if (fd_ < 0) return;
  const int error = write_buffer();
  if (error == 0) return;
  abandon();
  if (error == EINTR) throw_if_stop_requested();
  write_stop(path_, error);
}

int TextOutFile::write_buffer() {
  std::size_t done = 0;
  int error = 0;
  while (done < buffer_.size()) {
    std::size_t size = buffer_.size() - done;
    if (!regular_) {
      // A pipe or a device may take nothing for ever (a printer FIFO nobody reads): it is written
      // when it takes bytes, in pieces it takes without blocking, so that a stop request ends
      // the wait on any thread.
      if (!wait_writable(fd_)) {
        error = EINTR;
        break;
      }
      size = std::min(size, kPipePiece);
    }
    const ssize_t n = ::write(fd_, buffer_.data() + done, size);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    // A write interrupted by a stop request is not tried again: nobody may ever read the FIFO.
    if (n < 0 && errno == EINTR && !stop_requested()) continue;
    error = n < 0 ? errno : EIO;
    break;
  }
  if (error == 0) buffer_.clear();
  return error;
}

}  // namespace qorv::util
