// Text file line ends.
#include "util/text_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "support/files.h"
#include "support/scratch_dir.h"
#include "util/run_stop.h"

namespace qorv::util {
namespace {

TEST(TextFile, ReadsLfAndCrLfAndWritesCrLf) {
  const std::string path = test::write_scratch("lines.txt", "one\r\ntwo\nthree");
  TextInFile in;
  ASSERT_TRUE(in.open(path));
  std::string line;
  ASSERT_TRUE(in.read_line(line));
  EXPECT_EQ(line, "one");
  ASSERT_TRUE(in.read_line(line));
  EXPECT_EQ(line, "two");
  ASSERT_TRUE(in.read_line(line));
  EXPECT_EQ(line, "three");
  EXPECT_EQ(in.line_number(), 3);
  EXPECT_FALSE(in.read_line(line));

  TextOutFile out;
  ASSERT_TRUE(out.open(path));
  out.line("a");
  out.raw("b");
  out.close();
  EXPECT_EQ(test::read_file(path), "a\r\nb");
}

TEST(TextFile, VeryLongLineKeepsMemoryFlat) {
  const std::string path = test::write_scratch("long.txt", std::string(1 << 20, 'x') + "\nnext\n");
  TextInFile in;
  ASSERT_TRUE(in.open(path));
  std::string line;
  ASSERT_TRUE(in.read_line(line));
  EXPECT_EQ(line.size(), kMaxLineLength);
  ASSERT_TRUE(in.read_line(line));
  EXPECT_EQ(line, "next");
}

// Every line of the stream with the file and line number it came from.
std::vector<std::string> numbered_lines(TextInFile& in) {
  std::vector<std::string> lines;
  for (std::string line; in.read_line(line);) {
    lines.push_back(in.path().substr(in.path().rfind('/') + 1) + ":" +
                    std::to_string(in.line_number()) + " " + line);
  }
  return lines;
}

TEST(TextFileSequence, ReadsTheFilesAsOneStreamNamingEachFileAndLine) {
  // A file without a last line end ends its line there; empty files add nothing; a long line
  // crosses the read buffer.
  const std::string long_line(kReadBufferSize + 10, 'y');
  std::vector<std::string> paths{
      test::write_scratch("seq1.txt", "a1\r\na2"), test::write_scratch("seq2.txt", ""),
      test::write_scratch("seq3.txt", "c1\n\nc3\n"),
      test::write_scratch("seq4.txt", long_line.substr(0, 100) + "\n" + long_line)};
  TextInFile in;
  ASSERT_TRUE(in.open_sequence(paths));
  EXPECT_TRUE(in.regular());
  EXPECT_EQ(
      numbered_lines(in),
      (std::vector<std::string>{"seq1.txt:1 a1", "seq1.txt:2 a2", "seq3.txt:1 c1", "seq3.txt:2 ",
                                "seq3.txt:3 c3", "seq4.txt:1 " + long_line.substr(0, 100),
                                "seq4.txt:2 " + long_line.substr(0, kMaxLineLength)}));
  EXPECT_DOUBLE_EQ(in.fraction_read(), 1.0);
  std::string line;
  EXPECT_FALSE(in.read_line(line));
}

TEST(TextFileSequence, NoFilesIsAStreamWithoutLines) {
  TextInFile in;
  ASSERT_TRUE(in.open_sequence({}));
  EXPECT_TRUE(in.is_open());
  std::string line;
  EXPECT_FALSE(in.read_line(line));
  in.close();
  EXPECT_FALSE(in.is_open());
}

TEST(TextFileSequence, AFileMissingInItsTurnStopsTheRun) {
  const std::string there = test::write_scratch("seq-there.txt", "x\n");
  const std::string gone = test::scratch_path("seq-gone.txt");
  TextInFile in;
  EXPECT_FALSE(in.open_sequence({gone, there}));  // the first: the caller decides
  ASSERT_TRUE(in.open_sequence({there, gone}));
  std::string line;
  ASSERT_TRUE(in.read_line(line));
  try {
    in.read_line(line);
    ADD_FAILURE() << "no stop";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.status, ExitStatus::kNoData);
    EXPECT_EQ(stop.message, "qorv: no data file '" + gone + "'");
  }
}

TEST(TextFileSequence, MovesWithItsPlaceInTheStream) {
  TextInFile in;
  ASSERT_TRUE(in.open_sequence(
      {test::write_scratch("mv1.txt", "one\n"), test::write_scratch("mv2.txt", "two\n")}));
  std::string line;
  ASSERT_TRUE(in.read_line(line));
  TextInFile moved(std::move(in));
  ASSERT_TRUE(moved.read_line(line));
  EXPECT_EQ(line, "two");
  EXPECT_FALSE(moved.read_line(line));
}

TEST(DataFileStop, MissingIsNoDataOtherFailuresAreReadFailures) {
  try {
    data_file_stop("x.sky", ENOENT);
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.status, ExitStatus::kNoData);
    EXPECT_EQ(stop.message, "qorv: no data file 'x.sky'");
  }
  try {
    data_file_stop("x.sky", EACCES);
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.status, ExitStatus::kReadFailed);
    EXPECT_EQ(stop.message, "qorv: cannot read 'x.sky': Permission denied");
  }
}

}  // namespace
}  // namespace qorv::util
