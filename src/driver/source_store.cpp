// Source extraction (to be built).
#include "driver/source_store.h"

namespace qorv::driver {

// FILTER, CORRECT and SAVESOURCE leave their arguments untouched; only ISGN computes a result.
void FILTER(input::SkyMapRecord&, const options::RunOptions&, std::int16_t) {}
void CORRECT(input::SkyMapRecord&, const options::RunOptions&, std::int16_t) {}
void SAVESOURCE(input::SkyMapRecord&, const options::RunOptions&, std::int16_t&, BinTable&,
                SourceStore&, util::Console&) {}
// Subtracts two comparisons: 7 gives 1 - 0 and -7 gives 0 - 1.
std::int16_t ISGN(std::int16_t n) { return static_cast<std::int16_t>((n > 0) - (n < 0)); }

}  // namespace qorv::driver
