// The velocity listings of list mode and the "DVL V2" velocity file.
#pragma once

#include <cstdint>

#include "report/output.h"

namespace qorv::report {

// LISTDATA: the listing of one reported bin by list kind 0..6.
void LISTDATA(util::TextOutFile& channel, std::int16_t bin, std::int16_t ListKind,
              ReportState& state, const ReportView& view, util::Console& console);

}  // namespace qorv::report
