// A piece of the data stream held in memory: whole lines, each ended by a line feed, with the file
// and number of each line, read by the sky-map reader like the file itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "input/sky_map.h"

namespace qorv::driver {

// The line that starts at `offset` is line `line` of file `file` (an index into the stream's
// files); the lines after it, up to the next mark, follow it in the same file.
struct LineMark {
  std::size_t offset = 0;
  std::size_t file = 0;
  long line = 0;
};

// Lines of the data stream as the reader would read them: every line ends with '\n', holds at
// most util::kMaxLineLength bytes before it (a longer line is cut there, as the file reader cuts
// it) and may end with '\r' (the reader drops it). What a read beyond the last line meets is the
// chunk's end: the end of the data, an error (the read error, the missing file or the stop that
// ended the reading there) or a cut (more of the stream follows in the next chunk: the reading
// must not get there).
struct DataChunk {
  enum class End : std::uint8_t { kData, kError, kCut };

  std::vector<char> bytes;                          // capacity kept from one use to the next
  std::size_t size = 0;                             // bytes[0, size) are the lines
  std::vector<LineMark> marks;                      // in offset order; the first at offset 0
  const std::vector<std::string>* files = nullptr;  // the files of the stream, by index
  End end = End::kData;
  std::exception_ptr error;  // End::kError

  void clear() {
    size = 0;
    marks.clear();
    end = End::kData;
    error = nullptr;
  }
};

// The lines of a chunk for the reader.
class ChunkLines final : public input::LineSource {
 public:
  explicit ChunkLines(const DataChunk& chunk) : chunk_(chunk) {}

  bool next(std::string_view& line) override;
  [[noreturn]] void conversion_stop(std::string_view what) override;

  // Every line has been read.
  bool at_end() const { return pos_ == chunk_.size; }

 private:
  // What a read past the last line gives (false: the end of the data) or throws.
  bool past_end() const;
  // Takes the line starting at pos_ (its number and file) and moves pos_ past it.
  std::string_view take_line();

  const DataChunk& chunk_;
  std::size_t pos_ = 0;
  std::size_t mark_ = 0;  // the next mark not yet reached
  std::size_t file_ = 0;
  long line_ = 0;
};

}  // namespace qorv::driver
