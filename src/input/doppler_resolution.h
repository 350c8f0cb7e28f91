// The sounding program of a record's header digits, decoded into its Doppler resolution.
#pragma once

#include <cstdint>

#include "input/sky_map.h"
#include "options/run_options.h"
#include "util/console.h"

namespace qorv::input {

// DOPRES: the Doppler resolution in Hz of the record's sounding program (0 after an error, with
// the error line); sets `DopplerHalfWidth` (unchanged after an error); prints the decoded program
// when ShowDopplerRes (entry 14) is 1.
float DOPRES(const SkyMapRecord& record, const options::RunOptions& opts,
             std::int16_t& DopplerHalfWidth, util::Console& console);

}  // namespace qorv::input
