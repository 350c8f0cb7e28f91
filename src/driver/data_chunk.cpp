// A piece of the data stream held in memory, read line by line.
#include "driver/data_chunk.h"

#include <cstring>
#include <stdexcept>

#include "util/text_file.h"

namespace qorv::driver {

// Hands out a chunk's lines in order: next() takes one while bytes remain, then lets past_end()
// answer from how the chunk ended, and conversion_stop() reports the file and line number that
// take_line() keeps current.
std::string_view ChunkLines::take_line() {
  if (mark_ < chunk_.marks.size() && chunk_.marks[mark_].offset == pos_) {
    file_ = chunk_.marks[mark_].file;
    line_ = chunk_.marks[mark_].line;
    ++mark_;
  } else {
    ++line_;
  }
  const char* start = chunk_.bytes.data() + pos_;
  // The search stops at size because the buffer can hold bytes beyond the chunk's lines.
  const auto* lf = static_cast<const char*>(std::memchr(start, '\n', chunk_.size - pos_));
  // Every line of a chunk ends with a line feed.
  if (lf == nullptr) throw std::logic_error("a data chunk ends inside a line");
  std::size_t length = static_cast<std::size_t>(lf - start);
  pos_ += length + 1;
  if (length > 0 && start[length - 1] == '\r') --length;
  return {start, length};
}

bool ChunkLines::past_end() const {
  switch (chunk_.end) {
    case DataChunk::End::kData:
      return false;
    case DataChunk::End::kError:
      // Needs a non-null error, stored whenever the end is kError.
      std::rethrow_exception(chunk_.error);
    case DataChunk::End::kCut:
      break;
  }
  throw std::logic_error("a data chunk is read past its cut");
}

bool ChunkLines::next(std::string_view& line) {
  if (at_end()) return past_end();
  line = take_line();
  return true;
}

void ChunkLines::conversion_stop(std::string_view what) {
  util::conversion_stop((*chunk_.files)[file_], line_, what);
}

}  // namespace qorv::driver
