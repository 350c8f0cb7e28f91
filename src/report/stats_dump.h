// The group statistics dump of list kind 1.
#pragma once

#include <cstdint>

#include "report/output.h"

namespace qorv::report {

// WRITEGROUPDATA: the block of one bin; status 0, or -1 when a write failed.
void WRITEGROUPDATA(util::TextOutFile& channel, std::int16_t bin, std::int32_t& status,
                    ReportState& state, const ReportView& view);

}  // namespace qorv::report
