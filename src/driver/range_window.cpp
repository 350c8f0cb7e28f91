// Adaptive range window (to be built).
#include "driver/range_window.h"

namespace qorv::driver {

void ADEPOPT(WindowState&, const input::SkyMapRecord&, const options::RunOptions&, BinTable&,
             const std::string&) {}
void SETRGHT(const input::SkyMapRecord&, const options::RunOptions&, BinTable&) {}

}  // namespace qorv::driver
