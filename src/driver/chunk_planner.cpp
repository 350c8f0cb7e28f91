// The planner of a chunked pass, and the interval that crosses cuts.
#include "driver/chunk_planner.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "driver/chunk_reader.h"
#include "input/doppler_resolution.h"
#include "util/run_stop.h"

namespace qorv::driver {
namespace {

// The record loop over the data without the sources, on the driver's thread: it cuts the chunks.
class Planner final : public LoopSteps {
 public:
  Planner(RunContext& ctx, ChunkSink& pipeline, ChunkJob& first)
      : ctx_(ctx),
        pipeline_(pipeline),
        current_(&first),
        reader_(ctx.driver.SkyMapUnit, first.chunk, ctx.chunk_bytes) {}

  // The records of the pass from the first (in hand) on; false when the pass was given up (a
  // stop request or a failed replay while waiting for room).
  bool run() {
    LoopIo io = loop_io(ctx_);
    try {
      if (!run_record_loop(io, *this, LoopEntry::kRecordInHand)) {
        pipeline_.honour_stop();
        return false;
      }
      // The pass end: the last interval is closed.
      ++ctx_.driver.IntervalCount;
      reader_.finish(DataChunk::End::kData);
      pipeline_.honour_stop();
    } catch (const util::RunStop&) {
      // A failure of the reading, or of a data line, or a stop request, is met by the chunk's
      // worker where it was met here.
      reader_.finish(DataChunk::End::kError, std::current_exception());
    }
    pipeline_.dispatch(current_);
    return true;
  }

  void read(LoopIo& io) override {
    if (!cut_wanted_ &&
        (reader_.delivered() >= ctx_.chunk_bytes || intervals_ >= kChunkIntervals)) {
      // The chunk is long enough: it may end before this record.
      cut_wanted_ = true;
      cut_place_ = reader_.place();
      cut_records_.take(io);
    }
    input::read_record_outline(reader_, io.record, io.reader, io.span, io.loop.ReaderStatus);
  }

  void close_interval(LoopIo& /*io*/) override {
    ++ctx_.driver.IntervalCount;
    ++intervals_;
    closed_here_ = true;
  }

  // The part of FILTER and SAVESOURCE that the sources do not decide: whether the record is kept,
  // and the Doppler half-width of its program.
  void store(LoopIo& io) override {
    closed_here_ = false;
    if (!sources::record_passes(io.record, io.opts)) io.record.SourceTotal = 0;
    if (io.record.SourceTotal <= 0) return;
    // The records of a group share their header: its program is decoded once for them (the
    // half-width it gives, or keeps after an error, is the same again).
    const input::DigitSlots& digits = io.record.HeaderDigits;
    if (decoded_ && digits.slots == decoded_digits_.slots) return;
    (void)input::DOPRES(io.record, io.opts, io.loop.DopplerHalfWidth, null_console_);
    decoded_ = true;
    decoded_digits_ = digits;
  }

  bool cut(LoopIo& /*io*/) override {
    const bool wanted = cut_wanted_;
    cut_wanted_ = false;
    if (!wanted || (!closed_here_ && cut_place_.offset < ctx_.chunk_limit_bytes)) return false;
    ChunkJob* next = pipeline_.free_job();
    if (next == nullptr) return true;  // given up
    reader_.cut(cut_place_, next->chunk);
    next->start = cut_records_;
    next->entry = LoopEntry::kRead;
    pipeline_.dispatch(current_);
    current_ = next;
    intervals_ = 0;
    return false;
  }

  void subcase_read(LoopIo& /*io*/) override {
    ctx_.progress.subcase([&] { return ctx_.driver.SkyMapUnit.fraction_read(); },
                          ctx_.driver.IntervalCount);
  }

 private:
  RunContext& ctx_;
  ChunkSink& pipeline_;
  ChunkJob* current_;
  ChunkReader reader_;
  RecordingConsole null_console_;  // keeps nothing: the workers keep those lines
  bool decoded_ = false;           // the Doppler half-width was decoded from these digits last
  input::DigitSlots decoded_digits_;
  bool closed_here_ = false;
  int intervals_ = 0;  // closed in the current chunk
  // A cut before the record read last, where the loop's records stood as kept.
  bool cut_wanted_ = false;
  ChunkReader::Place cut_place_;
  LoopRecords cut_records_;
};

}  // namespace

bool plan_chunks(RunContext& ctx, ChunkSink& sink, ChunkJob& first) {
  Planner planner(ctx, sink, first);
  return planner.run();
}

void CrossingInterval::add(const IntervalPart& part) {
  part.sources.restore(part_store_);
  for (std::int32_t i = 0; i < part_store_.SourceCount; ++i) {
    util::copy_element(sources::StoredSourceFields{}, part_store_, static_cast<std::size_t>(i),
                       store_, sources::take_slot(store_));
  }
  taken_ += part.taken;
  for (std::size_t b = 0; b < part.counts.size(); ++b) {
    const int sum = counts_[b] + part.counts[b];
    counts_[b] =
        static_cast<std::int16_t>(std::min<int>(sum, std::numeric_limits<std::int16_t>::max()));
  }
}

SolvedInterval& CrossingInterval::solve(const options::RunOptions& opts, const ReportPlan& plan,
                                        const ClosedInterval& end, bool widths_follow, float widths,
                                        SolverRecords& solver, input::SkyMapRecord& scratch) {
  SolvedInterval& interval = interval_;
  interval.clear_results();
  interval.closed = end;
  settle_widths(interval.closed.bins, widths_follow, widths);
  interval.closed.bins.BinSources = counts_;
  interval.closed.record.restore(scratch);
  solve_interval(opts, plan, interval.closed.bins, store_, scratch, solver, interval);
  store_.SourceCount = 0;
  counts_.fill(0);
  taken_ = 0;
  return interval;
}

void settle_widths(sources::BinTable& bins, bool widths_follow, float widths) {
  if (widths_follow && std::isnan(bins.BinZenithWidth[0])) sources::set_zenith_widths(bins, widths);
}

}  // namespace qorv::driver
