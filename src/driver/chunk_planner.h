// The planner of a chunked pass: the record loop over the data without the sources, on the
// driver's thread, that cuts the stream into chunks; and the interval that crosses cuts, put
// together from the parts the chunks kept.
#pragma once

#include <array>
#include <cstdint>

#include "driver/chunk_job.h"
#include "driver/run_context.h"

namespace qorv::driver {

// The records of the pass from the first (in hand, in `first`) on, cut into chunks handed to
// `sink` in file order; false when the pass was given up (a stop request or a failed replay while
// waiting for room). A failure of the reading, of a data line or a stop request met while reading
// ends the chunk it is met in, where its worker meets it again.
bool plan_chunks(RunContext& ctx, ChunkSink& sink, ChunkJob& first);

// The interval that crosses cuts (the replay thread's): its parts put together, each source as
// the store takes it (at most 2000, every further one in the last place), and solved once it ends.
class CrossingInterval {
 public:
  void add(const IntervalPart& part);
  // The interval ends with `end`: solved with `solver` under `plan`, its bins' widths those that
  // `widths` gives when the records left them unknown (`widths_follow`). The parts are emptied
  // for the next; `scratch` takes the header of the record that ended it.
  SolvedInterval& solve(const options::RunOptions& opts, const ReportPlan& plan,
                        const ClosedInterval& end, bool widths_follow, float widths,
                        SolverRecords& solver, input::SkyMapRecord& scratch);
  // Sources the store took of the parts so far (before a solve: those put together).
  std::int32_t taken() const { return taken_; }

 private:
  sources::SourceStore store_;
  std::array<std::int16_t, sources::kMaxBins> counts_{};
  std::int32_t taken_ = 0;
  SolvedInterval interval_;
  sources::SourceStore part_store_;
};

// The widths of an interval closed before its chunk set them (`widths_follow`): `widths`, those
// the chunks before left.
void settle_widths(sources::BinTable& bins, bool widths_follow, float widths);

}  // namespace qorv::driver
