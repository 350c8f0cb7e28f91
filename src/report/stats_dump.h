// The group statistics dump of list kind 1, and the report line writer that notices lost lines.
#pragma once

#include <cstdint>
#include <string_view>

#include "report/report_state.h"
#include "util/text_file.h"

namespace qorv::report {

// WRITEGROUPDATA: the block of one bin; status 0, or -1 when a write failed.
void WRITEGROUPDATA(util::TextOutFile& channel, std::int16_t bin, std::int32_t& status,
                    ReportState& state, const ReportView& view);

// The position value of the dump header: IROUND(option 185 x 10), then, for a negative option,
// divided by 10 toward zero (40.4 gives 404, -12.3 gives -12, -0.4 gives 0), so that both fit I3.
std::int32_t dump_position_value(float option185);

// Tells the user, once per run, that the report channel lost output: one stderr line such as
// "qorv: cannot write the report file 'DRIFT.DVL'". Later failures stay silent.
void report_write_failure(ReportState& state, const util::TextOutFile& channel);

// Writes one report line (CR LF added). False when this write failed; a failed write, or a
// channel that has already lost output, is reported through report_write_failure.
bool write_report_line(util::TextOutFile& channel, std::string_view line, ReportState& state);

}  // namespace qorv::report
