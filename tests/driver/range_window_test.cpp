// The adaptive range window.
#include "driver/range_window.h"

#include <gtest/gtest.h>

namespace qorv::driver {
namespace {

TEST(SetRght, Placeholder) {}

}  // namespace
}  // namespace qorv::driver
