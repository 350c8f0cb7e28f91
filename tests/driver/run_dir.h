// A test that runs in a scratch directory of its own (the reports are written into the working
// directory) with the stop flag cleared before and after.
#pragma once

#include <gtest/gtest.h>

#include "support/scratch_dir.h"
#include "util/stop_request.h"

namespace qorv::driver {

class RunDirTest : public ::testing::Test {
 protected:
  void SetUp() override { util::set_stop_requested(false); }
  void TearDown() override { util::set_stop_requested(false); }

  test::InScratchDir dir_{"driver"};
};

}  // namespace qorv::driver
