// The source table's rows as the record loop stores the sources, and the tally of the intervals
// that took more sources than the store holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/record_loop.h"
#include "sources/source_store.h"
#include "util/text_file.h"

namespace qorv::driver {

// Intervals that took more sources than the store holds (each further one overwrote its last
// slot), and how many sources were overwritten so.
struct StoreLimitTally {
  std::int64_t intervals = 0;
  std::int64_t dropped = 0;

  // An interval closes that took `taken` sources.
  void interval(std::int32_t taken) {
    if (taken <= sources::kMaxSources) return;
    ++intervals;
    dropped += taken - sources::kMaxSources;
  }
  void add(const StoreLimitTally& other) {
    intervals += other.intervals;
    dropped += other.dropped;
  }
};

// The end-of-run line of a tally with intervals over the limit: "qorv: 14 intervals had more
// than 2000 sources; 3,210 sources were dropped (see --sources)".
std::string store_limit_line(const StoreLimitTally& tally);

// Rows formatted, in record order, and the places of those whose status waits for the sources
// the interval took before them (a chunk that starts inside an interval does not know them).
struct SourceRowText {
  struct Pending {
    std::size_t offset = 0;  // of "stored" in `text`
    std::int32_t taken = 0;  // the source's place among the sources the chunk's part took
  };
  std::string text;
  std::vector<Pending> pending;

  void clear() {
    text.clear();
    pending.clear();
  }
};

// Writes the rows, a pending row's status settled by the `before` sources its interval took
// before the rows' first record: stored while the store had room, store_full beyond it.
void write_source_rows(util::TextOutFile& table, const SourceRowText& rows, std::int32_t before);

// The rows of the records that go through the store, appended to a SourceRowText.
class SourceRowSink final : public sources::SourceSink {
 public:
  SourceRowSink(std::string_view station_code, SourceRowText& out);

  // Whether the current interval's sources before the record are all known (false in the part of
  // an interval that a chunk continues from the chunk before).
  void count_known(bool known) { count_known_ = known; }
  // Before the sources of the record in io.record are stored.
  void begin_record(const LoopIo& io);
  void source(const input::SkyMapRecord& record, const input::SourcePoint& point,
              const sources::SourceRow& row) override;

 private:
  std::string station_;
  SourceRowText& out_;
  bool count_known_ = true;
  std::int32_t taken_ = 0;  // the interval's (or part's) sources taken before this one
  std::string prefix_;
  // The ISO texts of the last record time and interval start formed.
  std::string record_time_text_;
  std::string record_time_iso_;
  std::string interval_text_;
  std::string interval_iso_;
};

}  // namespace qorv::driver
