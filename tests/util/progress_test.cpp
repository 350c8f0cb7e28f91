// The progress line: silent when disabled, redrawn at most four times a second, erased at the end.
#include "util/progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace qorv::util {
namespace {

TEST(ProgressLine, DisabledWritesNothing) {
  ::testing::internal::CaptureStderr();
  {
    ProgressLine p(false);
    for (int i = 0; i < 100000; ++i) p.subcase([] { return 0.5; }, 3);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(ProgressLine, EnabledRewritesOneLineAndErasesIt) {
  ::testing::internal::CaptureStderr();
  {
    ProgressLine p(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < 256; ++i) p.subcase([] { return 0.42; }, 7);
    p.finish();
  }
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("\r qorv:  42% read"), std::string::npos) << err;
  EXPECT_NE(err.find("7 intervals"), std::string::npos) << err;
  EXPECT_EQ(err.find('\n'), std::string::npos);  // never a new line
  EXPECT_EQ(err.back(), '\r');                   // erased at the end
}

}  // namespace
}  // namespace qorv::util
