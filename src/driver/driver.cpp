// The processing driver (to be built).
#include "driver/driver.h"

namespace qorv::driver {

void VEL(RunContext& ctx) {
  (void)ctx;
}

}  // namespace qorv::driver
