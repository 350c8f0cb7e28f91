// Frequency-range bins (to be built).
#include "driver/bins.h"

namespace qorv::driver {

void SETBOUNDS(BinTable&, const options::RunOptions&, util::Console&) {}
int PARTITION(BinTable&, const options::RunOptions&, float, float, float, float, float,
              BinNumbers&) {
  return 0;
}

}  // namespace qorv::driver
