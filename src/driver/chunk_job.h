// The pieces a chunked pass hands from thread to thread: the chunk jobs, what a worker keeps of its
// chunk, the records of a thread, and what the planner hands its chunks to.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <vector>

#include "driver/bin_snapshot.h"
#include "driver/data_chunk.h"
#include "driver/record_loop.h"
#include "driver/solved_interval.h"
#include "driver/source_rows.h"
#include "sources/source_store.h"

namespace qorv::driver {

// A chunk ends at the first interval end once it has closed this many intervals, even when it
// holds fewer bytes than a chunk may: what is kept of each interval for the replay (its records,
// its steps) stays within bounds when the intervals are short.
inline constexpr int kChunkIntervals = 256;

// Zenith widths not known yet: no record of the chunk has set them (a width set is the edge
// zenith of a data line, never NaN).
inline constexpr float kWidthsUnknown = std::numeric_limits<float>::quiet_NaN();

// A part of an interval that crosses a cut: the sources its chunk stored, their bin counts and
// how many the store took.
struct IntervalPart {
  StoredSources sources;
  std::array<std::int16_t, sources::kMaxBins> counts{};
  std::int32_t taken = 0;

  void keep(const LoopIo& io) {
    sources.keep(io.store);
    counts = io.bins.BinSources;
    taken = io.loop.IntervalTaken;
  }
};

// What a chunk's worker kept, in record order.
struct ChunkResult {
  std::vector<Event> events;
  std::vector<SolvedInterval> intervals;
  std::size_t interval_count = 0;
  std::vector<IntervalPart> parts;
  std::size_t part_count = 0;
  std::vector<ClosedInterval> ends;
  std::size_t end_count = 0;
  std::exception_ptr error;
  // The zenith widths the chunk left, when a record of it set them.
  bool widths_set = false;
  float widths = 0.0F;
  // The source table's rows of the chunk's records, and the store limit's tally of the intervals
  // it closed that started in it.
  SourceRowText rows;
  StoreLimitTally tally;

  void clear() {
    rows.clear();
    tally = StoreLimitTally{};
    events.clear();
    interval_count = 0;
    part_count = 0;
    end_count = 0;
    error = nullptr;
    widths_set = false;
  }
  template <typename T>
  static T& next(std::vector<T>& v, std::size_t& count) {
    if (count == v.size()) v.emplace_back();
    return v[count++];
  }
};

// A chunk and what its worker made of it.
struct ChunkJob {
  DataChunk chunk;
  LoopRecords start;  // the loop's records where the chunk starts
  LoopEntry entry = LoopEntry::kRead;
  ChunkResult result;
  bool done = false;
};

// The records of a worker thread.
struct WorkerRecords {
  LoopRecords loop;
  sources::SourceStore store;
  SolverRecords solver;
};

// What the planner hands its chunks to (the pipeline).
class ChunkSink {
 public:
  virtual ~ChunkSink() = default;
  // A job for the next chunk, waiting while as many as may be held are on their way; none when
  // the pass is given up (a failed replay, a stop request).
  virtual ChunkJob* free_job() = 0;
  // Hands a chunk over, in file order.
  virtual void dispatch(ChunkJob* job) = 0;
  // The planner is done, and has not met a stop request where it read (which would have ended
  // the chunk it met it in): the replay itself stops at the next interval once one comes.
  virtual void honour_stop() = 0;
};

}  // namespace qorv::driver
