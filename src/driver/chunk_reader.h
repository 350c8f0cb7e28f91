// The data stream read into chunks: a line source that keeps every line it delivers, as the file
// reader would deliver it, in the chunk it is filling, so that the chunk can be read again (by a
// worker thread) exactly as the file was.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "driver/data_chunk.h"
#include "input/sky_map.h"
#include "util/text_file.h"

namespace qorv::driver {

class ChunkReader final : public input::LineSource {
 public:
  // Reads on where `file` stands (the next line is line file.line_number() + 1 of the current
  // file, `file.paths()[file.file_index()]`) into `chunk`. Chunks point to the file's list of
  // files, so `file` must outlive every chunk. A chunk's buffer is made room for `chunk_bytes`
  // bytes of lines at once (it grows beyond when needed).
  ChunkReader(util::TextInFile& file, DataChunk& chunk, std::size_t chunk_bytes);

  // The next line, as file.read_line() would give it: at most util::kMaxLineLength bytes (the rest
  // of a longer line is read and dropped), without its line feed and a carriage return before it;
  // a file whose last line has no line end ends that line there. Read and stop failures stop the
  // run as the file reader stops it, at the same line.
  bool next(std::string_view& line) override;
  bool skip(long long n) override;
  // Of a run of lines passed over, only the last is kept in the chunk (the line numbers after it
  // stay those of the file).
  void passed_over() override;
  [[noreturn]] void conversion_stop(std::string_view what) override;

  // Where the next line starts in the chunk, and its file and number if it is in the current
  // file (a file change on the way is marked in the chunk).
  struct Place {
    std::size_t offset = 0;
    std::size_t file = 0;
    long line = 0;
  };
  Place place() const { return {keep_, file_, line_ + 1}; }
  // Bytes of the lines delivered into the chunk so far.
  std::size_t delivered() const { return keep_; }

  // Ends the chunk with the lines delivered so far, more of the stream following in `next`,
  // which from now on is the chunk filled: it starts with the lines from `from` (a place of this
  // chunk) on, which thus are in both.
  void cut(const Place& from, DataChunk& next);
  // Ends the chunk with the lines delivered so far and what a read past them meets.
  void finish(DataChunk::End end, std::exception_ptr error = nullptr);

 private:
  // Reads more of the stream into the chunk; false at the end of the stream.
  bool read_more();
  // Makes room for a read.
  void reserve_read();
  // Marks that the line starting at `offset` is line `line` of file `file`.
  void mark(std::size_t offset, std::size_t file, long line);

  util::TextInFile& file_in_;
  std::size_t room_;  // the first size of a chunk's buffer
  DataChunk* chunk_;
  // The chunk's bytes: [0, keep_) the lines delivered, as kept; [pos_, filled_) bytes of the
  // stream not yet delivered (keep_ < pos_ once a line has been cut or dropped).
  std::size_t keep_ = 0;
  std::size_t pos_ = 0;
  std::size_t filled_ = 0;
  bool file_ended_ = false;  // the current file has no more bytes
  std::size_t file_ = 0;     // the file and number of the line given last
  long line_ = 0;
  // The line given last, and whether the line before it was passed over (and where it starts).
  std::size_t last_start_ = 0;
  bool last_passed_over_ = false;
  bool before_passed_over_ = false;
  std::size_t before_start_ = 0;
};

}  // namespace qorv::driver
