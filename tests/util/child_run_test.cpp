// Work in a child process: its status, the signal that ended it, its stderr, an exception in it.
#include "util/child_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace qorv::util {
namespace {

TEST(ChildRun, StatusSignalAndStderrOfTheChild) {
  const ChildEnd done = run_in_child("qorv-test", [] {
    std::fputs("one line\nand another\n", stderr);
    return 6;
  });
  EXPECT_EQ(done.status, 6);
  EXPECT_EQ(done.signal, 0);
  EXPECT_EQ(done.err, "one line\nand another\n");
  EXPECT_EQ(first_line(done.err), "one line");

  const ChildEnd killed = run_in_child("qorv-test", [] {
    std::fputs("before the end", stderr);
    ::raise(SIGKILL);
    return 0;
  });
  EXPECT_EQ(killed.status, -1);
  EXPECT_EQ(killed.signal, SIGKILL);
  EXPECT_EQ(killed.err, "before the end");
  EXPECT_EQ(first_line(killed.err), "before the end");

  const ChildEnd threw =
      run_in_child("qorv-test", []() -> int { throw std::runtime_error("lost its way"); });
  EXPECT_EQ(threw.status, 70);
  EXPECT_EQ(threw.err, "qorv-test: internal error: lost its way\n");
}

// A child that writes far more than is kept: the rest is read and dropped, so the child never
// blocks on a full pipe.
TEST(ChildRun, LongStderrIsKeptUpToItsBound) {
  const ChildEnd end = run_in_child("qorv-test", [] {
    const std::string block(1000, 'x');
    for (int i = 0; i < 1000; ++i) std::fputs(block.c_str(), stderr);
    return 0;
  });
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(end.err, std::string(kChildErrorBytes, 'x'));
}

// What the child writes into a file the program opened is there when the wait ends.
TEST(ChildRun, ChildWritesIntoTheProgramsFile) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const int fd = ::fileno(file);
  const ChildEnd end =
      run_in_child("qorv-test", [fd] { return ::write(fd, "picture", 7) == 7 ? 0 : 6; });
  EXPECT_EQ(end.status, 0);
  char back[8] = {};
  EXPECT_EQ(::pread(fd, back, 7, 0), 7);
  EXPECT_STREQ(back, "picture");
  std::fclose(file);
}

}  // namespace
}  // namespace qorv::util
