// Doppler resolution (to be built).
#include "input/doppler_resolution.h"

namespace qorv::input {

float DOPRES(const SkyMapRecord&, const options::RunOptions&, std::int16_t&, util::Console&) {
  return 0.0F;
}

}  // namespace qorv::input
