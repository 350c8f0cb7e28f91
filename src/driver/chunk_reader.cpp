// The data stream read into chunks.
#include "driver/chunk_reader.h"

#include <algorithm>
#include <cstring>

namespace qorv::driver {

ChunkReader::ChunkReader(util::TextInFile& file, DataChunk& chunk, std::size_t chunk_bytes)
    : file_in_(file),
      // The lines, the read that goes past them and a line that may be cut there.
      room_(chunk_bytes + util::kReadBufferSize + util::kMaxLineLength + 1),
      chunk_(&chunk),
      file_(file.file_index()),
      line_(file.line_number()) {
  chunk_->clear();
  chunk_->files = &file_in_.paths();
  mark(0, file_, line_ + 1);
}

void ChunkReader::mark(std::size_t offset, std::size_t file, long line) {
  std::vector<LineMark>& marks = chunk_->marks;
  // A later mark of the same line is the one that holds.
  if (!marks.empty() && marks.back().offset == offset) {
    marks.back() = LineMark{offset, file, line};
    return;
  }
  marks.push_back(LineMark{offset, file, line});
}

void ChunkReader::reserve_read() {
  std::vector<char>& bytes = chunk_->bytes;
  // The lines kept and the bytes not yet read as lines come together first.
  if (keep_ < pos_) {
    std::memmove(bytes.data() + keep_, bytes.data() + pos_, filled_ - pos_);
    filled_ -= pos_ - keep_;
    pos_ = keep_;
  }
  // Room for a read and for the line feed that may end a file's last line.
  const std::size_t need = filled_ + util::kReadBufferSize + 1;
  if (bytes.size() < need) bytes.resize(std::max({need, room_, bytes.size() + bytes.size() / 4}));
}

bool ChunkReader::read_more() {
  reserve_read();
  const std::size_t n = file_in_.read_bytes(chunk_->bytes.data() + filled_);
  filled_ += n;
  return n > 0;
}

bool ChunkReader::next(std::string_view& line) {
  for (;;) {
    char* base = chunk_->bytes.data();
    const std::size_t available = filled_ - pos_;
    const auto* lf = available == 0
                         ? nullptr
                         : static_cast<const char*>(std::memchr(base + pos_, '\n', available));
    if (lf != nullptr) {
      const auto length = static_cast<std::size_t>(lf - (base + pos_));
      // Only the first kMaxLineLength bytes of a line are kept.
      const std::size_t kept = std::min(length, util::kMaxLineLength);
      if (keep_ < pos_) std::memmove(base + keep_, base + pos_, kept);
      base[keep_ + kept] = '\n';
      pos_ += length + 1;
      before_passed_over_ = last_passed_over_;
      before_start_ = last_start_;
      last_passed_over_ = false;
      last_start_ = keep_;
      keep_ += kept + 1;
      ++line_;
      std::size_t size = kept;
      if (size > 0 && base[last_start_ + size - 1] == '\r') --size;
      line = std::string_view(base + last_start_, size);
      return true;
    }
    // A line longer than kept: the bytes past its kept part go as they come.
    if (available > util::kMaxLineLength) filled_ = pos_ + util::kMaxLineLength;
    if (file_ended_) {
      if (available > 0) {
        // The file's last line has no line end: it ends with the file.
        base[filled_++] = '\n';
        continue;
      }
      // A line is asked for after the end of the file: the next file of the stream has it.
      if (!file_in_.next_file()) return false;
      file_ended_ = false;
      ++file_;
      line_ = 0;
      mark(keep_, file_, 1);
      continue;
    }
    if (!read_more()) file_ended_ = true;
  }
}

bool ChunkReader::skip(long long n) {
  for (long long i = 0; i < n; ++i) {
    // The plain case: a whole short line in the bytes read, delivered where it stands.
    if (keep_ == pos_ && pos_ < filled_) {
      const char* base = chunk_->bytes.data();
      const auto* lf = static_cast<const char*>(std::memchr(base + pos_, '\n', filled_ - pos_));
      if (lf != nullptr && static_cast<std::size_t>(lf - (base + pos_)) <= util::kMaxLineLength) {
        last_passed_over_ = false;
        last_start_ = pos_;
        pos_ = static_cast<std::size_t>(lf - base) + 1;
        keep_ = pos_;
        ++line_;
        continue;
      }
    }
    std::string_view line;
    if (!next(line)) return false;
  }
  return true;
}

void ChunkReader::passed_over() {
  last_passed_over_ = true;
  if (!before_passed_over_) return;
  // The line before was passed over as well: it has no effect left, and makes room for this one.
  char* base = chunk_->bytes.data();
  std::memmove(base + before_start_, base + last_start_, keep_ - last_start_);
  keep_ -= last_start_ - before_start_;
  last_start_ = before_start_;
  std::vector<LineMark>& marks = chunk_->marks;
  while (!marks.empty() && marks.back().offset >= before_start_) marks.pop_back();
  mark(before_start_, file_, line_);
  before_passed_over_ = false;
}

void ChunkReader::conversion_stop(std::string_view what) {
  util::conversion_stop(file_in_.paths()[file_], line_, what);
}

void ChunkReader::cut(const Place& from, DataChunk& next) {
  DataChunk& done = *chunk_;
  done.size = keep_;
  done.end = DataChunk::End::kCut;
  done.error = nullptr;

  // The next chunk: the lines delivered from `from` on, then the bytes not read as lines yet.
  next.clear();
  next.files = &file_in_.paths();
  const std::size_t lines = keep_ - from.offset;
  const std::size_t unread = filled_ - pos_;
  if (next.bytes.size() < lines + unread + util::kReadBufferSize + 1) {
    next.bytes.resize(std::max(lines + unread + util::kReadBufferSize + 1, room_));
  }
  std::memcpy(next.bytes.data(), done.bytes.data() + from.offset, lines);
  std::memcpy(next.bytes.data() + lines, done.bytes.data() + pos_, unread);
  chunk_ = &next;
  mark(0, from.file, from.line);
  for (const LineMark& m : done.marks) {
    if (m.offset >= from.offset) mark(m.offset - from.offset, m.file, m.line);
  }
  std::erase_if(done.marks, [&](const LineMark& m) { return m.offset >= done.size; });
  keep_ = lines;
  pos_ = lines;
  filled_ = lines + unread;
  last_start_ = 0;
  last_passed_over_ = false;
  before_passed_over_ = false;
}

void ChunkReader::finish(DataChunk::End end, std::exception_ptr error) {
  chunk_->size = keep_;
  chunk_->end = end;
  chunk_->error = std::move(error);
}

}  // namespace qorv::driver
