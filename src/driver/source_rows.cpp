// The source table's rows and the store limit's tally.
#include "driver/source_rows.h"

#include "options/run_options.h"
#include "report/source_table.h"
#include "util/text_field.h"

namespace qorv::driver {
namespace {

// Formats source rows as sources arrive and settles their status when the table is written.
// begin_record sets the count and the row prefix that the following source calls use. While the
// interval's earlier sources are unknown, a row provisionally says "stored" and its position is
// noted; write_source_rows later replaces that word where the true count exceeds the limit.
constexpr std::string_view kStored = "stored";
constexpr std::string_view kStoreFull = "store_full";

// 3210 as "3,210".
std::string grouped(std::int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits left are a multiple of three: in 3210, at i = 1,
    // three remain.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

}  // namespace

std::string store_limit_line(const StoreLimitTally& tally) {
  return "qorv: " + grouped(tally.intervals) + (tally.intervals == 1 ? " interval" : " intervals") +
         " had more than " + std::to_string(sources::kMaxSources) + " sources; " +
         grouped(tally.dropped) + (tally.dropped == 1 ? " source was" : " sources were") +
         " dropped (see --sources)";
}

void write_source_rows(util::TextOutFile& table, const SourceRowText& rows, std::int32_t before) {
  const std::string_view text = rows.text;
  std::size_t at = 0;
  for (const SourceRowText::Pending& p : rows.pending) {
    // With a limit of 2000 and before = 1990, the part's 10th source is number 2000 and stays
    // stored; the 11th becomes store_full.
    if (before + p.taken <= sources::kMaxSources) continue;
    // Copies up to the provisional word and resumes behind it. This relies on the offsets
    // ascending, which holds because rows and pending entries are appended together.
    table.raw(text.substr(at, p.offset - at));
    table.raw(kStoreFull);
    at = p.offset + kStored.size();
  }
  table.lines(text.substr(at));
}

SourceRowSink::SourceRowSink(std::string_view station_code, SourceRowText& out)
    : station_(util::fixed_text(station_code, options::kStationCodeLength)), out_(out) {}

void SourceRowSink::begin_record(const LoopIo& io) {
  taken_ = io.loop.IntervalTaken;
  const util::RunTimes& t = io.times;
  // The ISO text is formed again only when the time changes; the empty test covers the first
  // record.
  if (t.RecordTimeText != record_time_text_ || record_time_iso_.empty()) {
    record_time_text_ = t.RecordTimeText;
    record_time_iso_ = report::iso_time(std::string_view(record_time_text_).substr(0, 17));
  }
  if (t.IntervalStartText != interval_text_ || interval_iso_.empty()) {
    interval_text_ = t.IntervalStartText;
    interval_iso_ = report::iso_time(std::string_view(interval_text_).substr(0, 17));
  }
  prefix_ = report::source_row_prefix(station_, record_time_iso_, interval_iso_,
                                      io.reader.line_frequency_mhz, io.reader.line_range_km);
}

void SourceRowSink::source(const input::SkyMapRecord& /*record*/, const input::SourcePoint& point,
                           const sources::SourceRow& row) {
  const bool in_store = row.status == sources::SourceStatus::kStored ||
                        row.status == sources::SourceStatus::kStoreFull;
  if (!in_store) {
    report::append_source_row(out_.text, prefix_, point, row);
    return;
  }
  // Counted before the row is formed, so taken_ is the source's own place, from 1. Sources with
  // another status take no place.
  ++taken_;
  if (count_known_) {
    report::append_source_row(out_.text, prefix_, point, row);
    return;
  }
  // The part's own count says nothing of the store's room: "stored" until the rows are written.
  sources::SourceRow waiting = row;
  waiting.status = sources::SourceStatus::kStored;
  report::append_source_row(out_.text, prefix_, point, waiting);
  // The status ends just before the row's last comma: with that comma at offset 80, the six
  // letters of "stored" begin at 74.
  const std::size_t bins_comma = out_.text.rfind(',');
  out_.pending.push_back({bins_comma - kStored.size(), taken_});
}

}  // namespace qorv::driver
