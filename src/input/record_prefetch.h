// Sky-map records read ahead on a thread of their own.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "input/sky_map.h"
#include "util/text_file.h"

namespace qorv::input {

// Runs READMAPDATA on the open data file ahead of the caller, a few dozen records at most. Each
// next() gives the caller's record, reader state, span and status exactly what READMAPDATA
// called in its place would have: the record receives only the fields that call writes, so the
// changes the caller made to it in between (filtered sources, converted units) stay where that
// call would have left them. A line that cannot be converted stops the run at the next() that
// reaches it, not before; records read ahead of a pass end are dropped.
class RecordPrefetch {
 public:
  // Starts reading at once, with the reader state and span as they stand (they are copied).
  // Nothing else may read `file` until the prefetch is destroyed.
  RecordPrefetch(util::TextInFile& file, const ReaderState& reader, const RangeFreqSpan& span);
  // Stops the reading thread; records read ahead are dropped.
  ~RecordPrefetch();
  RecordPrefetch(const RecordPrefetch&) = delete;
  RecordPrefetch& operator=(const RecordPrefetch&) = delete;

  // READMAPDATA(file, record, reader, span, status, false) in effect.
  void next(SkyMapRecord& record, ReaderState& reader, RangeFreqSpan& span, std::int32_t& status);
  // The share of the file read up to the record given last.
  double fraction_read() const { return fraction_; }

 private:
  struct Slot {
    SkyMapRecord record;
    ReaderState reader;  // after the call
    RangeFreqSpan span;  // after the call
    std::int32_t status = 0;
    double fraction = 0.0;
    std::exception_ptr error;
  };
  static constexpr std::size_t kSlots = 64;
  // The reading thread wakes the caller only when this many records wait (or at the end), and
  // the caller wakes it only when this many slots are free: one wake-up for many records.
  static constexpr std::size_t kWakeBatch = 16;

  void read_ahead();

  util::TextInFile& file_;
  ReaderState reader_;  // the reading thread's
  RangeFreqSpan span_;  // the reading thread's
  std::unique_ptr<std::array<Slot, kSlots>> slots_;
  std::mutex mutex_;
  std::condition_variable filled_;
  std::condition_variable emptied_;
  std::size_t produced_ = 0;  // slots filled so far
  std::size_t consumed_ = 0;  // slots handed to the caller so far
  bool ended_ = false;        // the reading thread read its last record (end of data or error)
  bool stopping_ = false;
  bool caller_waiting_ = false;
  bool reader_waiting_ = false;
  double fraction_ = 0.0;
  std::thread thread_;
};

}  // namespace qorv::input
