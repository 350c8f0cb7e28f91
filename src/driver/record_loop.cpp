// The record loop of a pass.
#include "driver/record_loop.h"

#include <algorithm>
#include <span>

#include "driver/source_rows.h"
#include "input/sky_map.h"
#include "util/stop_request.h"

namespace qorv::driver {
namespace {

// Range to metres and frequency to Hz, once the window step has seen them in km and kHz.
void convert_units(input::SkyMapRecord& record) {
  record.Range *= 1000.0F;
  record.Frequency *= 1000.0F;
}

// Compares the header's time digits with those of the last time formed and parses only when they
// differ. An empty TimeText marks that nothing has been formed yet, so the first record is parsed
// even if its digits equal the zero-filled TimeTextDigits.
void take_record_time(LoopIo& io) {
  const std::span<const std::int16_t> digits = io.record.HeaderDigits.time_digits();
  LoopState& s = io.loop;
  if (s.TimeText.empty() || !std::equal(digits.begin(), digits.end(), s.TimeTextDigits.begin())) {
    std::copy(digits.begin(), digits.end(), s.TimeTextDigits.begin());
    s.TimeTextSeconds = util::PARSETIME(digits);
    s.TimeText = util::time_field(util::CTIMELTT(digits));
  }
  io.times.RecordTime = s.TimeTextSeconds;
  io.times.RecordTimeText = s.TimeText;
}

void window_step(LoopIo& io) {
  const float mode = io.opts.option(options::kWindowMode);
  float& key = io.loop.WindowKey;
  if (mode == 2.0F) {
    // A key of 0 means no record has been seen, which forces the first call; after that only a
    // change of frequency makes a new one.
    if (key == 0.0F || key != io.record.Frequency) {
      sources::ADEPOPT(io.window, io.record, io.opts, io.bins);
    }
    key = io.record.Frequency;
  } else if (mode >= 3.0F) {
    // Ranges of 100, 105, 110 and then 100 km call SETRGHT at the first and the last record: a
    // range that fails to rise starts a new sequence. A repeated range counts too.
    if (key == 0.0F || io.record.Range <= key) sources::SETRGHT(io.record, io.opts, io.bins);
    key = io.record.Range;
  }
}

}  // namespace

// The reader's fields are assigned one by one, so a field not named here keeps what this set held
// before.
void LoopRecords::take(const LoopIo& io) {
  record.HeaderDigits = io.record.HeaderDigits;
  input::copy_line_fields(io.record, record);
  record.SourceTotal = io.record.SourceTotal;
  reader.in_group = io.reader.in_group;
  reader.group_lines = io.reader.group_lines;
  reader.group_code = io.reader.group_code;
  reader.wrote_digits = io.reader.wrote_digits;
  reader.wrote_line = io.reader.wrote_line;
  reader.line_range_km = io.reader.line_range_km;
  reader.line_frequency_mhz = io.reader.line_frequency_mhz;
  span = io.span;
  times = io.times;
  bins = io.bins;
  window = io.window;
  loop = io.loop;
}

void LoopSteps::check_stop() { util::throw_if_stop_requested(); }

void store_sources(LoopIo& io, util::Console& console, SourceRowSink* rows) {
  if (rows != nullptr) rows->begin_record(io);
  io.loop.IntervalTaken += sources::extract_sources(io.record, io.opts, io.loop.DopplerHalfWidth,
                                                    io.bins, io.store, console, rows);
}

bool TIMEBREAK(const options::RunOptions& opts, const util::RunTimes& t) {
  switch (opts.IntervalMode) {
    case 1:
      return true;
    case 2:
      return t.PreviousRecordTime != t.RecordTime;
    case 3:
      // Measured from the previous record, not the interval's start: a gap of exactly 59 s stays
      // in the interval, 60 s ends it.
      return t.RecordTime - t.PreviousRecordTime > 59.0;
    case 4:
      // With a GridStep of 300, a record 300 s after the interval's start still belongs to it; one
      // at 301 s does not.
      return t.RecordTime - t.IntervalStartTime > t.GridStep;
    default:
      return false;
  }
}

// Wipes the counts of the interval before, so that interval must be closed first.
void INITIALIZE(LoopIo& io) {
  io.store.SourceCount = 0;
  io.loop.IntervalTaken = 0;
  io.bins.BinSources.fill(0);
  io.loop.IntervalSpan = input::RangeFreqSpan{};
  util::RunTimes& t = io.times;
  if ((io.opts.GraphFlags & options::kFlagTimeGrid) != 0) {
    // The interval starts at the current record time rounded down to the grid.
    t.IntervalStartText = util::time_field(util::round_to_grid(t.RecordTimeText, t.GridStep));
    t.IntervalStartTime = util::PARCTIME(t.IntervalStartText);
  } else {
    t.IntervalStartTime = t.RecordTime;
    t.IntervalStartText = t.RecordTimeText;
  }
}

void begin_records(LoopIo& io) {
  convert_units(io.record);
  take_record_time(io);
  // Equal times keep modes 2 and 3 from seeing a break at the first record.
  io.times.PreviousRecordTime = io.times.RecordTime;
  io.times.PreviousRecordTimeText = io.times.RecordTimeText;
  io.loop.SubcaseNumber = 1;
  io.loop.IntervalHeaderDigits = io.record.HeaderDigits;
  INITIALIZE(io);
}

bool run_record_loop(LoopIo& io, LoopSteps& steps, LoopEntry entry) {
  LoopState& s = io.loop;
  for (bool in_hand = entry == LoopEntry::kRecordInHand;; in_hand = true) {
    if (in_hand) {
      if (TIMEBREAK(io.opts, io.times)) {
        // Here io.record is already the new interval's first record, while the store, bins and
        // IntervalHeaderDigits still describe the old one.
        steps.close_interval(io);
        INITIALIZE(io);
        s.IntervalHeaderDigits = io.record.HeaderDigits;
      }
      // On a cut the record in hand is not yet stored, but any interval it ended is already
      // closed.
      if (steps.cut(io)) return false;
      steps.store(io);
      if (io.reader.wrote_line) {
        input::widen(s.IntervalSpan, io.reader.line_range_km, io.reader.line_frequency_mhz);
      }
      steps.check_stop();
    }
    steps.read(io);
    window_step(io);
    convert_units(io.record);
    ++s.SubcaseNumber;
    steps.subcase_read(io);
    if (s.ReaderStatus == -1) break;  // the last record's time stays the record time
    // The old time must be saved before take_record_time overwrites it, since TIMEBREAK compares
    // the two on the next turn.
    io.times.PreviousRecordTime = io.times.RecordTime;
    io.times.PreviousRecordTimeText = io.times.RecordTimeText;
    take_record_time(io);
    if (io.times.RecordTime > io.times.RunEndTime) break;
    // The count starts at 1 and rises with each read: with MaxSubcases 3, the fourth record is
    // read but never stored.
    if (s.SubcaseNumber > io.opts.MaxSubcases) break;
  }
  return true;
}

}  // namespace qorv::driver
