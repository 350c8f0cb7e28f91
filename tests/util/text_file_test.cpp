// Text file line ends.
#include "util/text_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace qorv::util {
namespace {

TEST(TextFile, ReadsLfAndCrLfAndWritesCrLf) {
  std::string path = ::testing::TempDir() + "/" + std::to_string(getpid()) + "-lines.txt";
  {
    std::ofstream f(path, std::ios::binary);
    f << "one\r\ntwo\nthree";
  }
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
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  EXPECT_EQ(ss.str(), "a\r\nb");
}

TEST(TextFile, VeryLongLineKeepsMemoryFlat) {
  std::string path = ::testing::TempDir() + "/" + std::to_string(getpid()) + "-long.txt";
  {
    std::ofstream f(path, std::ios::binary);
    f << std::string(1 << 20, 'x') << "\nnext\n";
  }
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
