// A test that runs in a scratch directory of its own (the reports are written into the working
// directory) with the stop flag cleared before and after.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "util/stop_request.h"

namespace qorv::driver {

class RunDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("driver-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    util::set_stop_requested(false);
  }
  void TearDown() override {
    util::set_stop_requested(false);
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_;
  std::filesystem::path old_;
};

}  // namespace qorv::driver
