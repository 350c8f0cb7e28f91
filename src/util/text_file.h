// Text files: a line reader (LF or CR LF line ends, line numbers kept for messages) and a line
// writer (CR LF line ends, bytes written as given).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qorv::util {

// Longest line kept in memory; the rest of a longer line is read and dropped (no layout of the
// system reaches past column 1000), so memory stays flat whatever the file holds.
inline constexpr std::size_t kMaxLineLength = 4096;
// Bytes read from the file at a time; lines are cut from this buffer.
inline constexpr std::size_t kReadBufferSize = 64 * 1024;

class TextInFile {
 public:
  TextInFile() = default;
  ~TextInFile() { close(); }
  TextInFile(const TextInFile&) = delete;
  TextInFile& operator=(const TextInFile&) = delete;
  TextInFile(TextInFile&& other) noexcept;
  TextInFile& operator=(TextInFile&& other) noexcept;

  // Opens an existing file for reading; false when it cannot be opened.
  bool open(const std::string& path);
  // Opens files that are read one after another as one stream of lines, as if they were one file
  // made of them in that order, except that a file whose last line has no line end ends that line
  // there. The next file is opened once the lines of one are used up; path() and line_number()
  // name the file and line read last. False when the first file cannot be opened; one that cannot
  // be opened in its turn stops the run (data_file_stop). No paths: a stream without lines.
  bool open_sequence(std::vector<std::string> paths);
  void close();
  bool is_open() const { return open_; }

  // Reads the next line without its line end; false at the end of the file.
  bool read_line(std::string& line);
  // Share of the file read so far, 0..1 (negative when the size is unknown).
  double fraction_read() const;
  // True for a regular file (its size is known): reading it never blocks for long.
  bool regular() const { return size_ >= 0; }
  // Number of the line read last (1 for the first line).
  long line_number() const { return line_number_; }
  const std::string& path() const { return path_; }

 private:
  // Refills the buffer from the file; false when the file has no more bytes.
  bool fill();
  // Refills the buffer, from the next files of the sequence once the current one is used up; false
  // at the end of the last.
  bool fill_from_sequence();
  // Opens the next file of the sequence; false when there is none.
  bool open_next();

  std::FILE* file_ = nullptr;
  bool open_ = false;
  std::vector<std::string> paths_;  // the files of the stream
  std::size_t next_path_ = 0;       // the one opened next
  std::string path_;
  long line_number_ = 0;
  long long size_ = -1;
  long long filled_ = 0;  // bytes read from the file into the buffer so far
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;  // the bytes begin_..end_-1 of the buffer are not yet delivered
  std::size_t end_ = 0;
};

// Stops the run (exit status 3) at the line of `file` read last, which cannot be converted:
// "qorv: <path>:<line>: cannot read the <what>".
[[noreturn]] void conversion_stop(const TextInFile& file, std::string_view what);
// Stops the run on a data file that cannot be opened (`error`: the errno value): "qorv: no data
// file '<path>'" (exit status 5) when it is missing, "qorv: cannot read '<path>': <reason>" (7)
// otherwise.
[[noreturn]] void data_file_stop(const std::string& path, int error);

class TextOutFile {
 public:
  TextOutFile() = default;
  ~TextOutFile() { close(); }
  TextOutFile(const TextOutFile&) = delete;
  TextOutFile& operator=(const TextOutFile&) = delete;

  // Creates the file, or empties an existing one; false when that fails.
  bool open(const std::string& path);
  void close();
  bool is_open() const { return file_ != nullptr; }

  // Writes the bytes and a CR LF line end; false when the write failed.
  bool line(std::string_view bytes);
  // Writes the bytes without a line end.
  bool raw(std::string_view bytes);
  void flush();
  // True once any write has failed.
  bool failed() const { return failed_; }
  const std::string& path() const { return path_; }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  bool failed_ = false;
};

}  // namespace qorv::util
