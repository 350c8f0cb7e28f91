// The data stream read into chunks: every line, its file and its number as the file reader gives
// them, whether the stream is read through once or cut into chunks at any line, and read again
// from the chunks; runs of lines passed over shrink to their last; a read error and a missing file
// are met at the same line.
#include "driver/chunk_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "../input/input_files.h"
#include "driver/data_chunk.h"
#include "support/file_faults.h"
#include "util/run_stop.h"

namespace qorv::driver {
namespace {

struct Line {
  std::string file;
  long number = 0;
  std::string text;
  bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Line& l) {
  return out << l.file << ":" << l.number << " [" << l.text << "]";
}

// A line source that names each line given (its file and number, from a conversion stop).
Line named(input::LineSource& lines, std::string_view text) {
  try {
    lines.conversion_stop("line");
  } catch (const util::RunStop& stop) {
    // "qorv: <path>:<line>: cannot read the line"
    const std::string& m = stop.message;
    const std::size_t end = m.rfind(": cannot read");
    const std::size_t colon = m.rfind(':', end - 1);
    return {m.substr(6, colon - 6), std::stol(m.substr(colon + 1, end - colon - 1)),
            std::string(text)};
  }
  return {};
}

// Every line of the stream as the file reader gives it.
std::vector<Line> file_lines(const std::vector<std::string>& files) {
  util::TextInFile file;
  EXPECT_TRUE(file.open_sequence(files));
  std::vector<Line> lines;
  std::string text;
  while (file.read_line(text)) lines.push_back({file.path(), file.line_number(), text});
  return lines;
}

// The stream through a chunk reader, a chunk cut after every `every` lines (0: never), each
// chunk read again from the place of its cut: the lines of the reading, and those of the chunks.
struct Chunked {
  std::vector<Line> read;
  std::vector<Line> reread;
};
Chunked chunked_lines(const std::vector<std::string>& files, std::size_t every) {
  util::TextInFile file;
  EXPECT_TRUE(file.open_sequence(files));
  std::vector<std::unique_ptr<DataChunk>> chunks;
  chunks.push_back(std::make_unique<DataChunk>());
  ChunkReader reader(file, *chunks.back(), 100);
  Chunked out;
  std::string_view text;
  std::size_t in_chunk = 0;
  for (;;) {
    const ChunkReader::Place before = reader.place();
    if (!reader.next(text)) break;
    out.read.push_back(named(reader, text));
    if (every > 0 && ++in_chunk == every) {
      // The chunk ends after this line, the next starts with it.
      chunks.push_back(std::make_unique<DataChunk>());
      reader.cut(before, *chunks.back());
      in_chunk = 0;
    }
  }
  reader.finish(DataChunk::End::kData);
  for (std::size_t c = 0; c < chunks.size(); ++c) {
    ChunkLines lines(*chunks[c]);
    // Every chunk but the first starts with the last line of the one before.
    bool first = c > 0;
    while (!lines.at_end()) {
      EXPECT_TRUE(lines.next(text));
      if (first) {
        first = false;
        continue;
      }
      out.reread.push_back(named(lines, text));
    }
  }
  return out;
}

class ChunkReaderTest : public ::testing::Test {
 protected:
  std::string file(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    test::write_file(path, bytes);
    return path;
  }
  test::ScratchDir dir_;
};

TEST_F(ChunkReaderTest, LinesNumbersAndFilesAreThoseOfTheFileReaderWhereverItIsCut) {
  const std::string long_line(5000, 'x');
  const std::string at_limit(util::kMaxLineLength, 'y');
  // A carriage return as the last byte kept of a long line is dropped, as the file reader drops it.
  const std::string cr_at_limit = std::string(util::kMaxLineLength - 1, 'z') + "\r" + "zzz";
  const std::vector<std::string> files = {
      file("a.sky", "one\r\ntwo\n\n" + long_line + "\n" + at_limit + "\r\n" + cr_at_limit +
                        "\nlast without a line end"),
      file("empty.sky", ""),
      file("b.sky", "\n\nthree\r\n"),
      file("c.sky", std::string(3 * util::kReadBufferSize + 17, 'w') + "\nend\n"),
  };
  const std::vector<Line> want = file_lines(files);
  ASSERT_EQ(want.size(), 12U);
  for (std::size_t every : {0U, 1U, 2U, 3U, 5U}) {
    SCOPED_TRACE(every);
    const Chunked got = chunked_lines(files, every);
    EXPECT_EQ(got.read, want);
    EXPECT_EQ(got.reread, want);
  }
}

TEST_F(ChunkReaderTest, OfARunOfLinesPassedOverOnlyTheLastIsKept) {
  const std::string path =
      file("p.sky", "keep 1\nover 2\nover 3\nover 4\nkeep 5\nover 6\nkeep 7\n");
  const std::vector<std::string> files = {path};
  util::TextInFile in;
  ASSERT_TRUE(in.open(path));
  DataChunk chunk;
  ChunkReader reader(in, chunk, 0);
  std::string_view text;
  std::vector<Line> read;
  while (reader.next(text)) {
    read.push_back(named(reader, text));
    if (text.starts_with("over")) reader.passed_over();
  }
  reader.finish(DataChunk::End::kData);
  ASSERT_EQ(read.size(), 7U);
  ChunkLines lines(chunk);
  std::vector<Line> kept;
  while (lines.next(text)) kept.push_back(named(lines, text));
  const std::vector<Line> want = {
      {path, 1, "keep 1"}, {path, 4, "over 4"}, {path, 5, "keep 5"},
      {path, 6, "over 6"}, {path, 7, "keep 7"},
  };
  EXPECT_EQ(kept, want);
}

TEST_F(ChunkReaderTest, FailuresAreMetAtTheLineTheFileReaderMeetsThem) {
  // A read error: the lines before the bad bytes are read, the line through them is not.
  const std::string path = file("r.sky", "first\nsecond\nthird line\nfourth\n");
  const std::vector<std::string> one_file = {path};
  for (long long good : {0LL, 5LL, 6LL, 13LL, 20LL, 33LL}) {
    SCOPED_TRACE(good);
    std::size_t direct = 0;
    std::string direct_error;
    {
      util::TextInFile in;
      ASSERT_TRUE(in.open(path));
      in.set_read_function(test::failing_read(good, EIO));
      std::string text;
      try {
        while (in.read_line(text)) ++direct;
      } catch (const util::RunStop& stop) {
        direct_error = stop.message;
      }
    }
    util::TextInFile in;
    ASSERT_TRUE(in.open(path));
    in.set_read_function(test::failing_read(good, EIO));
    DataChunk chunk;
    ChunkReader reader(in, chunk, 0);
    std::size_t chunked = 0;
    std::string chunked_error;
    std::string_view text;
    try {
      while (reader.next(text)) ++chunked;
    } catch (const util::RunStop& stop) {
      chunked_error = stop.message;
    }
    EXPECT_EQ(chunked, direct);
    EXPECT_EQ(chunked_error, direct_error);
  }
  // A file of the stream that is missing in its turn.
  const std::vector<std::string> files = {path, (dir_ / "missing.sky").string()};
  util::TextInFile in;
  ASSERT_TRUE(in.open_sequence(files));
  DataChunk chunk;
  ChunkReader reader(in, chunk, 0);
  std::string_view text;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(reader.next(text));
  try {
    (void)reader.next(text);
    ADD_FAILURE() << "no stop";
  } catch (const util::RunStop& stop) {
    EXPECT_EQ(stop.status, util::ExitStatus::kNoData);
  }
}

}  // namespace
}  // namespace qorv::driver
