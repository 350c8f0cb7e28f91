// The group statistics dump of list kind 1.
#pragma once

#include <cstdint>

#include "report/report_state.h"
#include "util/text_file.h"

namespace qorv::report {

// WRITEGROUPDATA: the block of one bin; status 0. A write that fails stops the run (exit status 6)
// before the block goes on, so the status -1 of a failed write is never returned.
void WRITEGROUPDATA(util::TextOutFile& channel, std::int16_t bin, std::int32_t& status,
                    ReportState& state, const ReportView& view);

// The position value of the dump header: IROUND(option 185 x 10), then, for a negative option,
// divided by 10 toward zero (40.4 gives 404, -12.3 gives -12, -0.4 gives 0), so that both fit I3.
std::int32_t dump_position_value(float option185);

}  // namespace qorv::report
