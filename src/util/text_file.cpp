// Text files with LF or CR LF input line ends and CR LF output line ends.
#include "util/text_file.h"

#include <sys/stat.h>

#include <utility>

namespace qorv::util {

TextInFile::TextInFile(TextInFile&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      path_(std::move(other.path_)),
      line_number_(other.line_number_),
      size_(other.size_) {}

TextInFile& TextInFile::operator=(TextInFile&& other) noexcept {
  if (this != &other) {
    close();
    file_ = std::exchange(other.file_, nullptr);
    path_ = std::move(other.path_);
    line_number_ = other.line_number_;
    size_ = other.size_;
  }
  return *this;
}

bool TextInFile::open(const std::string& path) {
  close();
  path_ = path;
  line_number_ = 0;
  file_ = std::fopen(path.c_str(), "rb");
  size_ = -1;
  struct stat st{};
  if (file_ != nullptr && fstat(fileno(file_), &st) == 0 && S_ISREG(st.st_mode)) size_ = st.st_size;
  return file_ != nullptr;
}

double TextInFile::fraction_read() const {
  if (file_ == nullptr || size_ <= 0) return -1.0;
  long pos = std::ftell(file_);
  return pos < 0 ? -1.0 : static_cast<double>(pos) / static_cast<double>(size_);
}

void TextInFile::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

bool TextInFile::read_line(std::string& line) {
  line.clear();
  if (file_ == nullptr) return false;
  int c = std::getc(file_);
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    if (line.size() < kMaxLineLength) line.push_back(static_cast<char>(c));
    c = std::getc(file_);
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

}  // namespace qorv::util
