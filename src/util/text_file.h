// Text files: a line reader (LF or CR LF line ends, line numbers kept for messages) and a line
// writer (CR LF line ends, bytes written as given). Every read and write is checked: an I/O error
// stops the run with one line naming the file and the system's reason, and a stop request ends an
// open or a read that blocks or never ends.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/output_commit.h"

namespace qorv::util {

// Longest line kept in memory; the rest of a longer line is read and dropped (no layout of the
// system reaches past column 1000), so memory stays flat whatever the file holds.
inline constexpr std::size_t kMaxLineLength = 4096;
// Bytes read from the file at a time; lines are cut from this buffer.
inline constexpr std::size_t kReadBufferSize = 64 * 1024;
// Bytes a written file gathers before they go to the file.
inline constexpr std::size_t kWriteBufferSize = 64 * 1024;

// Opens `path` with the open(2) flags (and O_CLOEXEC; a created file gets mode 0666 less the
// umask): the descriptor, or -1 with errno set. An open interrupted by a stop request (one that
// blocks on a FIFO) ends with the stop; any other interruption is tried again.
int open_file(const std::string& path, int flags);
// The system's reason for an error number ("No space left on device"); safe on any thread.
std::string system_reason(int error);
// Flushes standard output, which must take what a program wrote there (the help, the version,
// the names of the files made): `code` when it is not 0 or when everything went out; otherwise
// "<program>: cannot write the standard output: <reason>" on stderr and exit status 6.
int finish_stdout(std::string_view program, int code);
// Stops the run (exit status 7): "qorv: cannot read '<path>': <reason>".
[[noreturn]] void read_stop(const std::string& path, int error);
// Stops the run (exit status 6): "qorv: cannot write '<path>': <reason>".
[[noreturn]] void write_stop(const std::string& path, int error);
// Whether an open that failed with `error` may succeed later without anyone's help: a permission
// (EACCES, EPERM) or a busy file (EBUSY, ETXTBSY). A folder in the file's place, a read-only file
// system, a loop of links or a process out of descriptors will not clear.
bool open_error_may_clear(int error);
// The line of a wait for a file that cannot be opened, written once when the wait starts:
// "qorv: cannot open '<path>': <reason>; trying again every minute".
std::string open_retry_note(const std::string& path, int error);

// The bytes of one file of a stream when they are not the file's own (a decompressed file, an
// archive member). read() gives at most `size` bytes and their number, 0 at the end; a failure
// stops the run itself (a RunStop naming the file), as a read of the file would.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t read(char* to, std::size_t size) = 0;
};
// Opens the file `index` of a stream, named `path`: the source of its bytes, or nullptr for a file
// that is read as it is (open(2) and read(2)).
using SourceOpener =
    std::function<std::unique_ptr<ByteSource>(std::size_t index, const std::string& path)>;

class TextInFile {
 public:
  // What reads the bytes of the file: read(2), or a stand-in with the same contract (the bytes
  // read, 0 at the end, -1 with errno set) through which a test makes a read fail.
  using ReadFunction = std::function<long long(int fd, char* buffer, std::size_t size)>;

  TextInFile() = default;
  ~TextInFile() { close(); }
  TextInFile(const TextInFile&) = delete;
  TextInFile& operator=(const TextInFile&) = delete;
  TextInFile(TextInFile&& other) noexcept;
  TextInFile& operator=(TextInFile&& other) noexcept;

  // Opens an existing file for reading; false when it cannot be opened (open_error() says why).
  // An open that blocks (a FIFO without a writer) ends with the stop when one is requested.
  bool open(const std::string& path);
  // Opens files that are read one after another as one stream of lines, as if they were one file
  // made of them in that order, except that a file whose last line has no line end ends that line
  // there. The next file is opened once the lines of one are used up; path() and line_number()
  // name the file and line read last. False when the first file cannot be opened; one that cannot
  // be opened in its turn stops the run (data_file_stop). No paths: a stream without lines.
  // With `opener`, each file is opened through it, and the stream has no known size: it is read
  // as a pipe is (regular() is false).
  bool open_sequence(std::vector<std::string> paths, SourceOpener opener = {});
  void close();
  bool is_open() const { return open_; }
  // The error number of the last open that failed.
  int open_error() const { return open_error_; }

  // Reads the next line without its line end; false at the end of the file. An I/O error stops
  // the run (read_stop); so does a stop request, seen at least once every kReadBufferSize bytes,
  // so that a line that never ends (a device of zeros) or a read that blocks cannot hold the run.
  bool read_line(std::string& line);
  // Share of the file read so far, 0..1 (negative when the size is unknown).
  double fraction_read() const;

  // A look at the first lines of a stream just opened, that uses nothing up: from begin_look()
  // on, read_line() keeps every byte it reads in the buffer (at most kReadBufferSize bytes: a
  // look that needs more meets the end of its data there), and goes on to the next file only past
  // files that gave no byte; end_look() puts the stream back at its first line, and those bytes
  // are read again from the buffer. A pipe or a FIFO is read once, so nothing of it is lost.
  void begin_look();
  void end_look();

  // For a reader that cuts the lines itself (the data file read in chunks): the bytes read_line
  // has read and not delivered yet, once, then the next bytes of the current file, read exactly
  // as read_line reads them (a read(2) of kReadBufferSize bytes at a time, the same checks: an
  // I/O error or a stop request stops the run). Writes at most kReadBufferSize bytes to `to` and
  // gives their number; 0 at the end of the current file, which is not read again. Lines are no
  // longer counted (line_number() stays as it was).
  std::size_t read_bytes(char* to);
  // At the end of the current file: goes on with the next file of the sequence, where read_bytes
  // continues; false when there is none. A file that cannot be opened in its turn stops the run
  // (data_file_stop), as read_line would.
  bool next_file();
  // True for a regular file (its size is known, its bytes are its own): reading it never blocks
  // for long.
  bool regular() const { return size_ >= 0; }
  // Number of the line read last (1 for the first line).
  long line_number() const { return line_number_; }
  // The index of the current file among the files of the stream (0 for the first).
  std::size_t file_index() const { return next_path_ > 0 ? next_path_ - 1 : 0; }
  const std::string& path() const { return path_; }
  // The files of the stream, in the order they are read.
  const std::vector<std::string>& paths() const { return paths_; }

  // Reads through `read` from now on, this file and the ones opened later (empty: read(2)).
  void set_read_function(ReadFunction read) { read_ = std::move(read); }

 private:
  // Reads the next bytes of the current file into `to` (`room` bytes of room): their number, 0
  // at its end (which sets at_end_).
  std::size_t read_file(char* to, std::size_t room);
  // Refills the buffer from the file; false when the file has no more bytes.
  bool fill();
  // Refills the buffer, from the next files of the sequence once the current one is used up; false
  // at the end of the last.
  bool fill_from_sequence();
  // Opens the next file of the sequence; false when there is none.
  bool open_next();
  // Opens paths_[next_path_] (through the opener when there is one); false with errno set when it
  // cannot be opened.
  bool open_current();

  int fd_ = -1;
  bool open_ = false;
  int open_error_ = 0;
  std::vector<std::string> paths_;  // the files of the stream
  std::size_t next_path_ = 0;       // the one opened next
  std::string path_;
  long line_number_ = 0;
  long long size_ = -1;
  long long filled_ = 0;  // bytes read from the file into the buffer so far
  bool at_end_ = false;   // the current file has ended: it is not read again
  bool looking_ = false;  // between begin_look() and end_look()
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;  // the bytes begin_..end_-1 of the buffer are not yet delivered
  std::size_t end_ = 0;
  ReadFunction read_;
  SourceOpener opener_;
  std::unique_ptr<ByteSource> source_;  // the current file's bytes, when they come from a source
};

// Stops the run (exit status 3) at the line of `file` read last, which cannot be converted:
// "qorv: <path>:<line>: cannot read the <what>".
[[noreturn]] void conversion_stop(const TextInFile& file, std::string_view what);
// The line of such a stop, without its line end.
std::string conversion_message(const std::string& path, long line, std::string_view what);
// The same for line `line` of the file `path`.
[[noreturn]] void conversion_stop(const std::string& path, long line, std::string_view what);
// Stops the run on a data file that cannot be opened (`error`: the errno value): "qorv: no data
// file '<path>'" (exit status 5) when it is missing, "qorv: cannot read '<path>': <reason>" (7)
// otherwise.
[[noreturn]] void data_file_stop(const std::string& path, int error);

// A written text file. Lines are gathered and written out by flush(), close() or when
// kWriteBufferSize bytes wait. A regular file (or a missing one) is written under a temporary name
// and put in place by close() (OutputCommit): until then the file at the path is the previous one,
// untouched. The first write, flush or close that fails stops the run (write_stop, exit status 6)
// and abandons the file: its temporary file is removed. A file whose write blocks (a FIFO nobody
// reads) is left when a stop is requested.
class TextOutFile {
 public:
  TextOutFile() = default;
  // A file not closed is abandoned: the previous file at the path stays as it was.
  ~TextOutFile() { abandon(); }
  TextOutFile(const TextOutFile&) = delete;
  TextOutFile& operator=(const TextOutFile&) = delete;

  // Starts the file (abandoning one open before); false when that fails (open_error() says why).
  // An open that blocks (a FIFO without a reader) ends with the stop when one is requested.
  bool open(const std::string& path);
  // Writes what waits, closes the file and puts it in place.
  void close();
  // Closes the file without putting it in place: nothing of it reaches the path.
  void abandon();
  bool is_open() const { return fd_ >= 0; }
  int open_error() const { return open_error_; }

  // Writes the bytes and a CR LF line end.
  void line(std::string_view bytes);
  // Writes the bytes without a line end: they are the start of a line that line() ends.
  void raw(std::string_view bytes);
  // Writes whole lines, each ended by its CR LF already (nothing when `bytes` is empty).
  void lines(std::string_view bytes);
  // Writes out what waits.
  void flush();
  const std::string& path() const { return path_; }
  // The file the bytes go to until close(): the temporary file, or the path itself for a device
  // or a FIFO.
  const std::string& write_path() const { return commit_.write_path(); }

 private:
  // Writes the buffer to the file; the error number of a failed write, or 0.
  int write_buffer();

  int fd_ = -1;
  int open_error_ = 0;
  std::string path_;
  bool regular_ = false;
  std::string buffer_;  // bytes not yet written
  OutputCommit commit_;
};

}  // namespace qorv::util
