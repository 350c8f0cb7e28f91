// Sky-map records read ahead on a thread of their own.
#include "input/record_prefetch.h"

#include <algorithm>
#include <utility>

namespace qorv::input {
namespace {

// What one READMAPDATA call wrote into `from`, put into `to`.
void copy_written(const SkyMapRecord& from, const ReaderState& wrote, SkyMapRecord& to) {
  to.SourceTotal = from.SourceTotal;
  if (wrote.wrote_digits) to.HeaderDigits = from.HeaderDigits;
  if (wrote.wrote_line) copy_line_fields(from, to);
  const int n = std::clamp<int>(from.SourceTotal, 0, kMaxPoints);
  std::copy_n(from.Points.begin(), n, to.Points.begin());
}

}  // namespace

RecordPrefetch::RecordPrefetch(util::TextInFile& file, const ReaderState& reader,
                               const RangeFreqSpan& span)
    : file_(file),
      reader_(reader),
      span_(span),
      slots_(std::make_unique<std::array<Slot, kSlots>>()) {
  thread_ = std::thread([this] { read_ahead(); });
}

RecordPrefetch::~RecordPrefetch() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  emptied_.notify_all();
  thread_.join();
}

void RecordPrefetch::read_ahead() {
  for (;;) {
    Slot* slot = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      reader_waiting_ = true;
      emptied_.wait(lock, [this] { return stopping_ || produced_ - consumed_ < kSlots; });
      reader_waiting_ = false;
      if (stopping_) return;
      slot = &(*slots_)[produced_ % kSlots];
    }
    slot->error = nullptr;
    try {
      READMAPDATA(file_, slot->record, reader_, span_, slot->status, false);
    } catch (...) {
      slot->error = std::current_exception();
    }
    slot->reader = reader_;  // the line buffer keeps its capacity
    slot->span = span_;
    slot->fraction = file_.fraction_read();
    const bool last = slot->error != nullptr || slot->status == -1;
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++produced_;
      ended_ = last;
      wake = caller_waiting_ && (last || produced_ - consumed_ >= kWakeBatch);
    }
    if (wake) filled_.notify_one();
    if (last) return;
  }
}

void RecordPrefetch::next(SkyMapRecord& record, ReaderState& reader, RangeFreqSpan& span,
                          std::int32_t& status) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (consumed_ == produced_ && ended_) {
    // Past the last record read ahead: the reading thread is done with the file.
    lock.unlock();
    READMAPDATA(file_, record, reader, span, status, false);
    return;
  }
  caller_waiting_ = true;
  filled_.wait(lock, [this] { return consumed_ < produced_; });
  caller_waiting_ = false;
  const Slot& slot = (*slots_)[consumed_ % kSlots];
  lock.unlock();

  // A call that stopped the run left the status as it was; what it wrote of the record is never
  // read, the run being over.
  std::exception_ptr error = slot.error;
  reader = slot.reader;
  span = slot.span;
  fraction_ = slot.fraction;
  if (error == nullptr) {
    copy_written(slot.record, slot.reader, record);
    status = slot.status;
  }

  bool wake = false;
  {
    std::lock_guard<std::mutex> relock(mutex_);
    ++consumed_;
    wake = reader_waiting_ && kSlots - (produced_ - consumed_) >= kWakeBatch;
  }
  if (wake) emptied_.notify_one();
  if (error != nullptr) std::rethrow_exception(error);
}

}  // namespace qorv::input
