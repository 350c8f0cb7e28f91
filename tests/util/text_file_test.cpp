// Text file line ends.
#include "util/text_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/files.h"
#include "support/scratch_dir.h"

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

}  // namespace
}  // namespace qorv::util
