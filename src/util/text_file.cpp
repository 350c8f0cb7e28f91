// Text files with LF or CR LF input line ends and CR LF output line ends.
#include "util/text_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "util/run_stop.h"

namespace qorv::util {

TextInFile::TextInFile(TextInFile&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      open_(std::exchange(other.open_, false)),
      paths_(std::move(other.paths_)),
      next_path_(other.next_path_),
      path_(std::move(other.path_)),
      line_number_(other.line_number_),
      size_(other.size_),
      filled_(other.filled_),
      buffer_(std::move(other.buffer_)),
      begin_(std::exchange(other.begin_, 0)),
      end_(std::exchange(other.end_, 0)) {}

TextInFile& TextInFile::operator=(TextInFile&& other) noexcept {
  if (this != &other) {
    close();
    file_ = std::exchange(other.file_, nullptr);
    open_ = std::exchange(other.open_, false);
    paths_ = std::move(other.paths_);
    next_path_ = other.next_path_;
    path_ = std::move(other.path_);
    line_number_ = other.line_number_;
    size_ = other.size_;
    filled_ = other.filled_;
    buffer_ = std::move(other.buffer_);
    begin_ = std::exchange(other.begin_, 0);
    end_ = std::exchange(other.end_, 0);
  }
  return *this;
}

bool TextInFile::open(const std::string& path) { return open_sequence({path}); }

bool TextInFile::open_sequence(std::vector<std::string> paths) {
  close();
  paths_ = std::move(paths);
  next_path_ = 0;
  path_.clear();
  line_number_ = 0;
  filled_ = 0;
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
  if (buffer_ == nullptr) buffer_ = std::make_unique<char[]>(kReadBufferSize);
  if (!paths_.empty()) {
    path_ = paths_.front();
    file_ = std::fopen(path_.c_str(), "rb");
    if (file_ == nullptr) return false;
    next_path_ = 1;
  }
  open_ = true;
  return true;
}

bool TextInFile::open_next() {
  if (next_path_ >= paths_.size()) return false;
  std::fclose(file_);
  path_ = paths_[next_path_++];
  line_number_ = 0;
  file_ = std::fopen(path_.c_str(), "rb");
  if (file_ == nullptr) data_file_stop(path_, errno);
  return true;
}

double TextInFile::fraction_read() const {
  if (file_ == nullptr || size_ <= 0) return -1.0;
  // The bytes still in the buffer have not been read as far as the lines are concerned.
  const long long consumed = filled_ - static_cast<long long>(end_ - begin_);
  return static_cast<double>(consumed) / static_cast<double>(size_);
}

void TextInFile::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  open_ = false;
  begin_ = 0;
  end_ = 0;
}

bool TextInFile::fill() {
  begin_ = 0;
  end_ = 0;
  if (file_ == nullptr) return false;
  end_ = std::fread(buffer_.get(), 1, kReadBufferSize, file_);
  filled_ += static_cast<long long>(end_);
  return end_ > 0;
}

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

bool TextOutFile::open(const std::string& path) {
  close();
  path_ = path;
  failed_ = false;
  file_ = std::fopen(path.c_str(), "wb");
  return file_ != nullptr;
}

void TextOutFile::close() {
  if (file_ != nullptr) {
    if (std::fclose(file_) != 0) failed_ = true;
  }
  file_ = nullptr;
}

bool TextOutFile::raw(std::string_view bytes) {
  if (file_ == nullptr) {
    failed_ = true;
    return false;
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    failed_ = true;
    return false;
  }
  return true;
}

bool TextOutFile::line(std::string_view bytes) {
  bool ok = raw(bytes);
  return raw("\r\n") && ok;
}

void TextOutFile::flush() {
  if (file_ != nullptr && std::fflush(file_) != 0) failed_ = true;
}

void conversion_stop(const TextInFile& file, std::string_view what) {
  throw RunStop{ExitStatus::kInputConversion, "qorv: " + file.path() + ":" +
                                                  std::to_string(file.line_number()) +
                                                  ": cannot read the " + std::string(what)};
}

void data_file_stop(const std::string& path, int error) {
  if (error == ENOENT) throw RunStop{ExitStatus::kNoData, "qorv: no data file '" + path + "'"};
  throw RunStop{ExitStatus::kReadFailed,
                "qorv: cannot read '" + path + "': " + std::strerror(error)};
}

}  // namespace qorv::util
