// The group statistics dump: per reported bin a header line in the sky-map header layout, the bin
// definition and the eight lines of group statistics.
#include "report/stats_dump.h"

#include <vector>

#include "util/numeric.h"
#include "util/slot.h"
#include "util/text_field.h"

namespace qorv::report {
namespace {

// The sky-map group header layout; column 1 carries the "U" mark (A1) instead of a blank. Only the
// first three of the sixteen trailing I3 fields receive values, so the line ends at column 87.
const util::Layout& header_layout() {
  static const util::Layout kHeader{"(A1, I2, 1X, F4.1, 1X, 57Z1, I3, I2, I4, I3, 16I3)"};
  return kHeader;
}

constexpr std::int16_t kHeaderOnlyGroupType = 2;  // a group header without data lines
constexpr float kDumpVersion = 4.2F;
constexpr int kStatLines = 8;     // the quantities of GroupStats
constexpr int kStatsPerLine = 7;  // mean, sd, median, upper q, lower q, most probable, last

}  // namespace

std::int32_t dump_position_value(float option185) {
  std::int32_t p = util::IROUND(option185 * 10.0F);
  if (option185 < 0.0F) p /= 10;  // whole units for negative values (C++ division truncates)
  return p;
}

void WRITEGROUPDATA(util::TextOutFile& channel, std::int16_t bin, std::int32_t& status,
                    ReportState& state, const ReportView& view) {
  status = 0;
  const std::int32_t p = dump_position_value(view.opts.option(options::kStationPosition1));
  if (bin < 1 || bin > sources::kMaxBins) return;
  const auto b = util::slot(bin);
  if (view.bins.BinSources[b] <= 0) return;

  std::vector<util::Value> header;
  header.reserve(67);
  header.emplace_back(state.DumpStarted ? " " : "U");
  header.emplace_back(kHeaderOnlyGroupType);
  header.emplace_back(kDumpVersion);
  for (int d = 1; d <= input::kDigitsRead; ++d) header.emplace_back(view.interval_digits.D(d));
  header.emplace_back(bin);
  header.emplace_back(kStatLines);
  header.emplace_back(view.bins.BinSources[b]);
  header.emplace_back(kStatsPerLine);
  header.emplace_back(p);
  header.emplace_back(view.record.GroupCode);
  header.emplace_back(view.filter.DopPercent);
  util::WrittenLines head = util::write_layout(header_layout(), header);

  // A failed write stops the run: what follows it is not written.
  channel.line(head.lines.front());
  state.DumpStarted = true;

  static const util::Layout kBinLine{"(1X, 8F10.2, 2I6)"};
  const sources::BinTable& t = view.bins;
  std::string bin_line = util::format_line(
      kBinLine, {t.BinFreqLow[b], t.BinFreqHigh[b], t.BinRangeLow[b], t.BinRangeHigh[b],
                 t.BinZenith[b], t.BinAzimuth[b], t.BinZenithWidth[b], t.BinAzimuthWidth[b],
                 view.stats.Count3DByBin[b], view.stats.CountLosByBin[b]});
  channel.line(bin_line);

  // Quantities in the order of GroupStats: Vz, Vh, Va, Vx, Vy, rms 3-D, Vlos, rms los.
  static const util::Layout kStatLine{"(1X, 7F10.2)"};
  for (int q = 1; q <= kStatLines; ++q) {
    const stats::GroupStats& s = view.stats;
    std::string line = util::format_line(
        kStatLine, {s.stat(bin, 1, q), s.stat(bin, 2, q), s.stat(bin, 3, q), s.stat(bin, 4, q),
                    s.stat(bin, 5, q), s.stat(bin, 6, q), s.stat(bin, 7, q)});
    channel.line(line);
  }
}

}  // namespace qorv::report
