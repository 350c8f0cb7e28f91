// The record loop of a pass: records read one after another, their window step, times and
// velocity intervals. One loop serves both ways a pass is run: on one thread, and on chunks of
// the data stream (the chunk planner runs it over the whole stream without the sources, each
// worker over its chunk with them).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "input/sky_map.h"
#include "options/run_options.h"
#include "sources/bins.h"
#include "sources/range_window.h"
#include "sources/source_store.h"
#include "util/console.h"
#include "util/time_code.h"

namespace qorv::driver {

// What the record loop keeps from record to record, besides the run records it shares with the
// reports (the record, the reader state, the span, the times, the bins and the store).
struct LoopState {
  std::int32_t ReaderStatus = 0;
  std::int32_t SubcaseNumber = 0;  // 32 bits: a station-day can exceed 32767 subcases
  float WindowKey = 0.0F;
  input::DigitSlots IntervalHeaderDigits;
  std::int16_t DopplerHalfWidth = 0;
  // The time digits of the record whose time was taken last, its time and its text: the records
  // of one sounding share their header's time, which is formed once for them.
  std::array<std::int16_t, 11> TimeTextDigits{};
  double TimeTextSeconds = 0.0;
  std::string TimeText;
  // The span of the current interval's own data lines (the run span takes every line read).
  input::RangeFreqSpan IntervalSpan;
  // The sources the store took in the current interval (those beyond its 2000 included), or in
  // the part of it that a chunk holds.
  std::int32_t IntervalTaken = 0;
};

// The records the loop reads and writes.
struct LoopIo {
  const options::RunOptions& opts;
  input::SkyMapRecord& record;
  input::ReaderState& reader;
  input::RangeFreqSpan& span;
  util::RunTimes& times;
  sources::BinTable& bins;
  sources::SourceStore& store;
  sources::WindowState& window;  // window mode 2
  LoopState& loop;
};

// A set of the loop's records of its own (a worker's, or a copy of the loop at one record): the
// window too, a cursor in the ionosphere file that steps on from here as the loop's own did.
struct LoopRecords {
  input::SkyMapRecord record;
  input::ReaderState reader;
  input::RangeFreqSpan span;
  util::RunTimes times;
  sources::BinTable bins;
  sources::WindowState window;
  LoopState loop;

  // The records of `io` but the store and the sources of the record.
  void take(const LoopIo& io);
  LoopIo io(const options::RunOptions& opts, sources::SourceStore& store) {
    return LoopIo{opts, record, reader, span, times, bins, store, window, loop};
  }
};

// What a pass does at the points of the loop where the ways of running it differ.
class LoopSteps {
 public:
  virtual ~LoopSteps() = default;
  // READMAPDATA: the next record into io.record, io.reader, io.span and io.loop.ReaderStatus.
  virtual void read(LoopIo& io) = 0;
  // VELCALC: the current interval ends (the record that ends it has just been read).
  virtual void close_interval(LoopIo& io) = 0;
  // FILTER, CORRECT and SAVESOURCE for the current record.
  virtual void store(LoopIo& io) = 0;
  // Asked at every record once its interval check is done: true ends the loop there.
  virtual bool cut(LoopIo& /*io*/) { return false; }
  // After every read (the progress line).
  virtual void subcase_read(LoopIo& /*io*/) {}
  // Between two records: a stop request ends the loop there (util::throw_if_stop_requested).
  virtual void check_stop();
};

// Where run_record_loop starts: at the interval check of the record in hand, or by reading the
// next record.
enum class LoopEntry : std::uint8_t { kRecordInHand, kRead };

class SourceRowSink;

// FILTER, CORRECT and SAVESOURCE for the current record (the Doppler resolution's lines on
// `console`); with `rows`, the record's rows of the source table go there.
void store_sources(LoopIo& io, util::Console& console, SourceRowSink* rows = nullptr);

// TIMEBREAK: true when the current subcase starts a new velocity interval.
bool TIMEBREAK(const options::RunOptions& opts, const util::RunTimes& times);
// INITIALIZE: starts a velocity interval (the store and the bins' counts emptied, the interval's
// span and start time set).
void INITIALIZE(LoopIo& io);
// The first record of a pass, just read: units, times, the subcase count and the first interval.
void begin_records(LoopIo& io);
// The records of the pass: from `entry` until the data ends, the run end time is passed, the
// subcase limit is reached (true) or steps.cut() asks to stop (false). The last interval is not
// closed here.
bool run_record_loop(LoopIo& io, LoopSteps& steps, LoopEntry entry);

}  // namespace qorv::driver
