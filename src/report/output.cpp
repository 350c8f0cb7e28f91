// The output driver of the printed report and velocity file, and the report headers.
#include "report/output.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "report/graph_line.h"
#include "report/listing.h"
#include "report/printer_setup.h"
#include "util/numeric.h"
#include "util/printer_bytes.h"
#include "util/slot.h"
#include "util/text_field.h"

namespace qorv::report {
namespace {

using util::Layout;

// Printer control sequences, sent as plain characters.
constexpr std::string_view kHeaderStart = util::kListSpacing;
constexpr std::string_view kRuleStart = util::kGraphSpacing;
constexpr char kFormFeed = static_cast<char>(util::kPrinterFf);
// The separator lines of the header hold a single blank.
constexpr std::string_view kBlankLine{" "};

// Texts of the page title by GraphKind 1..3, each blank-padded to 30 characters.
constexpr std::array<std::string_view, 3> kGraphTitles{
    "DENSITY GRAPH                 ",
    "STATISTICAL GRAPH             ",
    "DENSITY + STATSITICAL GRAPH   ",
};

// The title line over the blocks and the axis line under it, by graph content 1..10. A title
// holds the class width of each block's quantity (F4.1) in the order of the blocks; the axis line
// holds the axis values of the blocks, one after another, in the listed integer fields.
struct ContentHeader {
  std::string_view title;
  std::string_view axis;
  int rule_extra;  // RuleWidth = the classes of the blocks + this
};
constexpr std::array<ContentHeader, stats::kGraphContents> kContentHeaders{{
    {"(30X, 'Azimuth (', F4.1, ' deg, 90=East)', 30X, 'Vh (', F4.1, ' m/s)', 20X, 'Vz (', F4.1,"
     " ' m/s)')",
     "(3X, 'UT ', 13I5, I3, 8I5, I4, I5, I4, I6, I5)", 6},
    {"(60X, 'Azimuth (', F4.1, ' deg, 90=East)')", "(3X, 'UT ', 25I5)", 0},
    {"(60X, 'Vh (', F4.1, ' m/s)')", "(3X, 'UT ', I5, 20I6)", 0},
    {"(60X, 'Vz (', F4.1, ' m/s)')", "(3X, 'UT ', I5, 9I6, I6, 9I6, I7)", 0},
    {"(35X, 'Azimuth (', F4.1, ' deg, 90=East)', 45X, 'Vh (', F4.1, ' m/s)')",
     "(3X, 'UT ', I5, 12I6, I3, 9I5, I6)", 3},
    {"(30X, 'Vx (', F4.1, ' m/s)', 40X, 'Vy (', F4.1, ' m/s)', 26X, 'Vz (', F4.1, ' m/s)')",
     "(3X, 'UT ', 11I5, 5I5, I4, 5I5, I4, 3I5, I4)", 6},
    {"(60X, 'Vx (', F4.1, ' m/s)')", "(3X, 'UT ', 21I6)", 0},
    {"(60X, 'Vy (', F4.1, ' m/s)')", "(3X, 'UT ', 21I6)", 0},
    {"(30X, 'Vx (', F4.1, ' m/s)', 30X, 'Vy (', F4.1, ' m/s)')", "(3X, 'UT ', 10I6, I5, I5, 10I6)",
     3},
    {"(60X, 'Vlos (', F4.1, ' m/s)')", "(3X, 'UT ', I5, 9I6, I6, 9I6, I7)", 0},
}};

// The axis line of a content outside 1..10 (never met: the class scales correct the content).
constexpr std::string_view kBareAxis{"(3X, 'UT ')"};

// Lines of the title and axis, 140 columns kept, 138 printed.
constexpr std::size_t kHeaderLineLength = 140;
constexpr std::size_t kHeaderLinePrinted = 138;

void write_lines(util::TextOutFile& channel, const util::WrittenLines& written) {
  for (const std::string& l : written.lines) channel.line(l);
}

// The day of year in columns 6 to 8 of a time text (0 when they hold no number).
int day_of_year(std::string_view time_text) {
  return static_cast<int>(util::time_text_number(time_text, 6, 3));
}

// BusiestBin: the first bin holding the most sources; kept when no bin holds any (and so stays 0,
// no bin, until an interval with sources has been searched).
void find_busiest_bin(ReportState& state, const sources::BinTable& bins) {
  std::int16_t most = 0;
  for (int b = 1; b <= sources::kMaxBins; ++b) {
    const std::int16_t count = bins.BinSources[util::slot(b)];
    if (count > most) {
      most = count;
      state.BusiestBin = static_cast<std::int16_t>(b);
    }
  }
}

// The title line, axis line and rule width of the graph content.
void build_graph_lines(ReportState& state, const ReportView& view) {
  const options::RunOptions& o = view.opts;
  const stats::GraphScales& sc = view.scales;
  const GraphBlocks blocks = graph_blocks(o.GraphContent);

  // Tick values per quantity row.
  std::array<std::int64_t, stats::kQuantities> tick{};
  for (std::size_t q = 0; q < stats::kQuantities; ++q)
    tick[q] = util::IROUND(static_cast<float>(sc.GraphTick[q]) * sc.GraphStep[q]);

  if (blocks.count == 0) {
    state.GraphTitleLine = std::string(kHeaderLineLength, ' ');
    state.GraphAxisLine =
        util::fixed_text(util::format_line(Layout(kBareAxis), {}), kHeaderLineLength);
    state.RuleWidth = 0;
    return;
  }
  const ContentHeader& h = kContentHeaders[util::slot(o.GraphContent)];
  const Layout title_layout(h.title);
  const Layout axis_layout(h.axis);

  std::vector<util::Value> steps;
  std::vector<util::Value> axis_values;
  const auto fields = static_cast<std::size_t>(axis_layout.value_fields());
  int rule_width = h.rule_extra;
  for (int b = 0; b < blocks.count; ++b) {
    const auto q = util::slot(blocks.rows[static_cast<std::size_t>(b)]);
    steps.emplace_back(sc.GraphStep[q]);
    rule_width += sc.GraphClasses[q];
    // The values GraphMin, GraphMin + tick, ... up to the last one not above GraphMax. Values
    // beyond the last field of the layout are not written; a tick that rounds to 0 (or less)
    // gives the first value only, where the plain rule would never reach GraphMax.
    for (std::int64_t v = sc.GraphMin[q]; v <= sc.GraphMax[q] && axis_values.size() < fields;
         v += tick[q]) {
      axis_values.emplace_back(static_cast<long long>(v));
      if (tick[q] <= 0) break;
    }
  }
  state.GraphTitleLine =
      util::fixed_text(util::write_layout(title_layout, steps).lines.front(), kHeaderLineLength);
  state.GraphAxisLine = util::fixed_text(util::write_layout(axis_layout, axis_values).lines.front(),
                                         kHeaderLineLength);
  state.RuleWidth = rule_width;
}

// The frame rule: a leading blank, the rule-start sequence, 9 blanks and RuleWidth + 1 rule
// characters.
void write_rule(util::TextOutFile& channel, const ReportState& state) {
  static const Layout kRule{"(1X, A4, 9X, A)"};
  const std::string rule(static_cast<std::size_t>(std::max(state.RuleWidth + 1, 0)),
                         kRuleCharacter);
  channel.line(util::format_line(kRule, {kRuleStart, rule}));
}

// The bin table in blocks of 25 bins, each block closed by a line holding one blank.
void write_bin_table(util::TextOutFile& channel, const sources::BinTable& bins) {
  static const Layout kNumbers{"(9X, 25I5)"};
  static const Layout kRealRow{"(1X, A8, 25F5.1)"};
  static const Layout kIntRow{"(1X, A8, 25I5)"};
  constexpr int kBlock = 25;
  const int count = std::clamp<int>(bins.BinCount, 0, sources::kMaxBins);
  for (int first = 1; first <= count; first += kBlock) {
    const int last = std::min(first + kBlock - 1, count);
    std::vector<util::Value> numbers;
    for (int b = first; b <= last; ++b) numbers.emplace_back(b);
    write_lines(channel, util::write_layout(kNumbers, numbers));

    auto real_row = [&](std::string_view label, const std::array<float, sources::kMaxBins>& v) {
      std::vector<util::Value> values{util::Value(label)};
      for (int b = first; b <= last; ++b) values.emplace_back(v[util::slot(b)]);
      write_lines(channel, util::write_layout(kRealRow, values));
    };
    // Ranges print as whole kilometres, truncated toward zero.
    auto int_row = [&](std::string_view label, const std::array<float, sources::kMaxBins>& v) {
      std::vector<util::Value> values{util::Value(label)};
      for (int b = first; b <= last; ++b) values.emplace_back(util::trunc_to_int(v[util::slot(b)]));
      write_lines(channel, util::write_layout(kIntRow, values));
    };
    real_row("Low  F ", bins.BinFreqLow);
    real_row("High F ", bins.BinFreqHigh);
    int_row("Low  H ", bins.BinRangeLow);
    int_row("High H ", bins.BinRangeHigh);
    real_row("Zenith ", bins.BinZenith);
    real_row("Azimuth", bins.BinAzimuth);
    real_row("BWzen  ", bins.BinZenithWidth);
    real_row("BWaz   ", bins.BinAzimuthWidth);
    channel.line(kBlankLine);
  }
}

void write_graph_header(util::TextOutFile& channel, ReportState& state, const ReportView& view) {
  static const Layout kTitle{"(60X, A30)"};
  static const Layout kStart{"(50X, 'Start time: ', A17)"};
  static const Layout kStation{"(45X, 'Drift Velocity Vectors for: ', A18)"};
  static const Layout kCounts{"(5X, 'Numbers between     :', 16I6, '+')"};
  static const Layout kPercentages{"(5X, 'Percentages between :', 17I6)"};
  static const Layout kSymbols{"(5X, 'Are printed as      :  ', 16A6)"};
  static const Layout kBinTitle{
      "(30X, 'Frequency-Range Bin Boundries in MHz and Km,', ' Total of ', I3, ' defined')"};
  static const Layout kCleaning{"(' Cleaning = ', Z1)"};
  static const Layout kLegend{"(12A8)"};
  static const Layout kSettings{"(5I8, F8.2, 2F8.0, 4I8)"};

  const options::RunOptions& o = view.opts;
  build_graph_lines(state, view);

  channel.line(util::free_form({kHeaderStart}));
  const bool known_kind = o.GraphKind >= 1 && o.GraphKind <= 3;
  const std::string_view title =
      known_kind ? kGraphTitles[util::slot(o.GraphKind)] : std::string_view{};
  channel.line(util::format_line(kTitle, {util::fixed_text(title, 30)}));
  channel.line(util::format_line(kStart, {util::CTIME_(2, view.times)}));
  const std::string station(o.StationName.data(), o.StationName.size());
  channel.line(util::format_line(kStation, {station}));
  channel.line("");

  std::vector<util::Value> counts(kCountThresholds.begin(), kCountThresholds.end());
  write_lines(channel, util::write_layout(kCounts, counts));
  std::vector<util::Value> percentages;
  for (int i = 0; i <= kLevels; ++i)
    percentages.emplace_back(util::IROUND(static_cast<float>(100 * i) / 16.0F));
  write_lines(channel, util::write_layout(kPercentages, percentages));
  std::array<std::string, kLevels> symbols;
  std::vector<util::Value> symbol_values;
  for (int l = 0; l < kLevels; ++l) {
    symbols[static_cast<std::size_t>(l)] = std::string(1, OPTI(l));
    symbol_values.emplace_back(symbols[static_cast<std::size_t>(l)]);
  }
  write_lines(channel, util::write_layout(kSymbols, symbol_values));
  channel.line(kBlankLine);

  channel.line(util::format_line(kBinTitle, {view.bins.BinCount}));
  write_bin_table(channel, view.bins);

  channel.line(util::format_line(kCleaning, {o.Cleaning}));
  channel.line(
      util::format_line(kLegend, {"Weight", "Sort", "MinSrc", "MinDop", "MaxDop", "Verr%", "MaxVh",
                                  "MaxVz", "CaseSNR", "MinLobe", "SrcSNR", "SrcErr"}));
  channel.line(
      util::format_line(kSettings, {o.Weight, o.Sort, o.MinSrc, o.MinDop, o.MaxDop, o.Verr, o.MaxVh,
                                    o.MaxVz, o.CaseSNR, o.MinLobe, o.SrcSNR, o.SrcErr}));
  channel.line(kBlankLine);

  channel.line(std::string_view(state.GraphTitleLine).substr(0, kHeaderLinePrinted));
  channel.line(std::string_view(state.GraphAxisLine).substr(0, kHeaderLinePrinted));
  write_rule(channel, state);
}

}  // namespace

void GRAPHEAD(bool footer, util::TextOutFile& channel, ReportState& state, const ReportView& view) {
  if (!footer) {
    write_graph_header(channel, state, view);
    return;
  }
  write_rule(channel, state);
  channel.line(std::string_view(state.GraphAxisLine).substr(0, kHeaderLinePrinted));
  channel.line(std::string_view(state.GraphTitleLine).substr(0, kHeaderLinePrinted));
}

void PRTHEAD(util::TextOutFile& channel, std::int16_t GraphKind, std::int16_t ListKind, bool footer,
             ReportState& state, const ReportView& view) {
  static const Layout kHeading{"(1X, A17, 2X, 9A10, A6)"};
  switch (ListKind) {
    case 0:
      if (GraphKind != 0) {
        GRAPHEAD(footer, channel, state, view);
        return;
      }
      channel.line(util::free_form({"  **** UNIMPLEMENTED HEADER ****  ", GraphKind, ListKind}));
      return;
    case 2:
      channel.line(util::free_form({" Vx(North), Vy(East), Vz(Up) Components (m/s)."}));
      channel.line(
          util::format_line(kHeading, {"Time", "Mean Vx", "Med Vx", "MProb Vx", "Mean Vy", "Med Vy",
                                       "MProb Vy", "Mean Vz", "Med Vz", "MProb Vz", "#"}));
      return;
    case 3:
      channel.line(util::free_form({" Vazimuth(deg, 0=N,90=E), Vhorizontal, Vz (m/s)"}));
      channel.line(
          util::format_line(kHeading, {"Time", "Mean Va", "Med Va", "MProb Va", "Mean Vh", "Med Vh",
                                       "MProb Vh", "Mean Vz", "Med Vz", "MProb Vz", "#"}));
      return;
    case 4:
      channel.line(util::free_form({" Individual Velocities"}));
      return;
    case 5:
      channel.line(util::free_form({" Probability Distribution Functions"}));
      return;
    default:
      // List kind 1 (the dump carries its own lines) and 6 (the DVL file has no header).
      return;
  }
}

void OUTPUT(std::int16_t bin, ReportState& state, util::TextOutFile& channel,
            const ReportView& view, util::Console& console) {
  // The end of a pass: what waits goes to the file, which the driver puts in place.
  if (bin == 0) {
    channel.flush();
    return;
  }
  const options::RunOptions& o = view.opts;
  auto flag = [&](std::int16_t bit) { return (o.GraphFlags & bit) != 0; };

  // An interval in which no bin held sources is reported as bin 1 (the listing is told).
  const bool no_sources = bin == -1;
  const bool empty_interval = no_sources && flag(options::kFlagEmptyIntervalLine);
  if (no_sources) bin = 1;

  const std::string T = util::CTIME_(flag(options::kFlagTimeGrid) ? 5 : 2, view.times);
  const int day = day_of_year(T);
  const bool new_day = day != state.PreviousDay && state.PreviousDay != 0;
  state.PreviousDay = day;

  if (state.FirstReport) {
    PRTHEAD(channel, o.GraphKind, o.ListKind, false, state, view);
    state.FirstReport = false;
  }
  if (new_day && flag(options::kFlagNewPageEachDay)) {
    PRTHEAD(channel, o.GraphKind, o.ListKind, true, state, view);
    channel.line(util::free_form({std::string_view(&kFormFeed, 1)}));
    PRTHEAD(channel, o.GraphKind, o.ListKind, false, state, view);
  }

  bool graph_wanted = o.GraphKind != 0;
  bool list_wanted = o.ListKind != 0;
  if (flag(options::kFlagBusiestBin)) {
    find_busiest_bin(state, view.bins);
    if (bin != state.BusiestBin) graph_wanted = list_wanted = false;
  }

  if (graph_wanted) {
    std::string line;
    BLANKLINE(line, o.GraphContent, new_day, view.scales);
    if (!(flag(options::kFlagLabelOnChange) && T == state.PreviousLabelTime)) {
      state.PreviousLabelTime = T;
      line.replace(0, 5, T, 9, 5);  // hh:mm
    }
    if (new_day) {
      line.replace(0, 2, 2, ' ');
      line.replace(2, 3, T, 5, 3);  // day of year
    }
    if (flag(options::kFlagSunrise)) line[5] = util::SUNRIZE(T);
    if (flag(options::kFlagBinNumber)) {
      if (bin > 9) line[6] = static_cast<char>('0' + (bin / 10) % 10);
      line[7] = static_cast<char>('0' + bin % 10);
    }
    if (empty_interval) {
      line.replace(6, 2, 2, ' ');
      channel.line(" " + line.substr(0, kGraphLinePrinted));
      channel.flush();
      return;
    }
    if ((o.GraphKind & 1) != 0)
      DENGRAPH(o.GraphContent, line, o.Cleaning, view.scales, view.solutions.Count3D, view.stats,
               console);
    if ((o.GraphKind & 2) != 0) STATGRAPH(o.GraphContent, line);
    channel.line(" " + line.substr(0, kGraphLinePrinted));
  }
  if (list_wanted) LISTDATA(channel, no_sources ? -1 : bin, o.ListKind, state, view, console);
  // A run stopped from outside keeps every interval reported so far.
  channel.flush();
}

}  // namespace qorv::report
