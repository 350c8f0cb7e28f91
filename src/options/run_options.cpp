// The start-up check and the derived run values.
#include "options/run_options.h"

#include "util/numeric.h"
#include "util/text_field.h"
#include "util/time_code.h"

namespace qorv::options {
namespace {

// Turns the option table's floats into checked integers and derived run values. The range checks
// go through GETINT, which reports a bad entry and substitutes a value but leaves the table as it
// is, so an entry checked twice is reported twice. READINPUT keeps only the display mode from its
// work. The two derive functions fill the remaining run values from the table, and the second
// reads nothing that the first derived.
std::int16_t to16(float v) { return util::trunc_to_int16(v); }

}  // namespace

std::int32_t GETINT(std::int32_t min, std::int32_t max, float value, int code,
                    util::Console& console) {
  // Truncation comes before the range test: with 1..4, an entry of 4.9 passes as 4, while 0.9
  // becomes 0 and is reported.
  std::int32_t v = util::trunc_to_int(value);
  if (v >= min && v <= max) return v;
  static const util::Layout kLine{"(A, I3)"};
  console.line(util::format_line(kLine, {" ****..Menu option error..", code}));
  console.line(util::format_line(kLine, {" ACTION---> option changed to", min}));
  // An absent entry reads as 0, so where min is 1 it is reported and taken as 1.
  return min;
}

std::int32_t GETINT(std::int32_t min, std::int32_t max, const RunOptions& opts, int code,
                    util::Console& console) {
  return GETINT(min, max, opts.option(code), code, console);
}

void READINPUT(RunOptions& opts, util::Console& console) {
  GETINT(1, 4, opts, kMenuCheck1, console);
  GETINT(1, 4, opts, kMenuCheck2, console);
  std::int32_t m = GETINT(0, 3, opts, kMenuCheckM, console);
  GETINT(0, 2, opts, kMenuCheckAfterM, console);
  if (m == 2 || m == 3) GETINT(1, 2, opts, kMenuCheckM2Or3, console);
  // GETINT has already forced m into 0..3, so this means every m but 2; a bad m counts as 0 and
  // comes here too.
  if (m <= 1 || m == 3) {
    GETINT(-96, 96, opts, kMenuCheckM013First, console);
    GETINT(-96, 96, opts, kMenuCheckM013Second, console);
    GETINT(1, 2, opts, kMenuCheckM013Third, console);
  }
  if (m == 2) {
    std::int32_t k = GETINT(1, 5, opts, kMenuCheckK, console);
    if (k == 5) {
      for (int c = kMenuCheckK5First; c <= kMenuCheckK5Last; ++c) GETINT(0, 15, opts, c, console);
    }
  }
  if (m == 3) GETINT(1, 4, opts, kMenuCheckM3, console);

  std::int16_t start[kTimeDigitEntries];
  std::int16_t end[kTimeDigitEntries];
  for (int i = 0; i < kTimeDigitEntries; ++i) {
    start[i] = to16(opts.option(kStartTime + i));
    end[i] = to16(opts.option(kEndTime + i));
  }
  double s = util::PARSETIME(start);
  double e = util::PARSETIME(end);
  if (e != 0.0 && s > e) {
    console.line(" ****..Menu option error..****");
    console.line(" Entered start time exceeds entered ending time Code = 44, 56");
    console.line(" ACTION---> Options changed to STARTTIME=0, ENDTIME=0");
  }
  float screen = opts.option(kScreenPlots);
  // The sign is taken before any truncation, so 0.4 already selects graphics mode.
  opts.DisplayMode = screen > 0.0F ? 1 : (screen < 0.0F ? -1 : 0);
}

void derive_before_channel(RunOptions& o, util::Console& console) {
  std::int32_t v = GETINT(0, 8000, o, kVelocityScale, console);
  // Both branches keep a ratio of ten: 500 gives 500 and 50. An out-of-range 9000 comes back from
  // GETINT as 0 and so gets the defaults.
  if (v != 0) {
    o.VelocityScale = static_cast<float>(v);
    o.VelocityScaleZ = static_cast<float>(v) / 10.0F;
  } else {
    o.VelocityScale = 1000.0F;
    o.VelocityScaleZ = 100.0F;
  }
  o.GraphMode = GETINT(1, 2, o, kReportMode, console) == 2;
  // Only the chosen mode's entries are checked; the other mode's fields are zeroed so that no
  // value survives from an earlier pass.
  if (o.GraphMode) {
    o.GraphKind = static_cast<std::int16_t>(GETINT(1, 3, o, kGraphKind, console));
    o.GraphContent = static_cast<std::int16_t>(GETINT(1, 10, o, kGraphContent, console));
    o.Cleaning = static_cast<std::int16_t>(GETINT(0, 15, o, kCleaning, console));
    // Each switch is 0 or 1 times its own bit, so adding works like a bitwise OR: busiest bin and
    // new page give 1 + 4 = 5.
    std::int32_t flags = kFlagBusiestBin * GETINT(0, 1, o, kBusiestBinOnly, console);
    flags += kFlagSunrise * GETINT(0, 1, o, kSunriseMark, console);
    flags += kFlagNewPageEachDay * GETINT(0, 1, o, kNewPageEachDay, console);
    if (o.option(kGridStep) != 0.0F) {
      flags += kFlagTimeGrid;
      // Called only for its error lines; derive_after_channel derives the step itself.
      GETINT(0, 15, o, kGridStep, console);
    }
    flags += kFlagLabelOnChange * GETINT(0, 1, o, kLabelOnlyOnChange, console);
    flags += kFlagBinNumber * GETINT(0, 1, o, kBinNumbers, console);
    flags += kFlagEmptyIntervalLine * GETINT(0, 1, o, kEmptyIntervalLines, console);
    o.GraphFlags = static_cast<std::int16_t>(flags);
    o.ListKind = 0;
  } else {
    o.GraphKind = 0;
    o.GraphContent = 0;
    o.Cleaning = 0;
    o.GraphFlags = 0;
    o.ListKind = static_cast<std::int16_t>(GETINT(0, 6, o, kListKind, console));
  }
  // The short circuit keeps an absent file entry from being reported when no list is asked for.
  o.DvlFile = !o.GraphMode && o.ListKind != 0 && GETINT(1, 2, o, kReportFile, console) == 2;
}

void derive_after_channel(RunOptions& o, util::Console& console) {
  o.IntervalMode = static_cast<std::int16_t>(GETINT(1, 4, o, kIntervalMode, console));
  // Minutes to seconds: 15 becomes 900.
  o.GridStep = 60.0 * GETINT(0, 15, o, kGridStep, console);
  std::int32_t max_subcases = GETINT(0, 30000, o, kMaxSubcases, console);
  o.MaxSubcases = max_subcases == 0 ? 9999999 : max_subcases;
  o.Weight = static_cast<std::int16_t>(GETINT(0, 5, o, kWeightMode, console));
  o.MinSrc = to16(o.option(kMinSrc));
  // Raised without an error line, unlike the entries checked by GETINT.
  if (o.MinSrc < 3) o.MinSrc = 3;
  o.MinDop = to16(o.option(kMinDop));
  o.MaxDop = to16(o.option(kMaxDop));
  // Only an exact 0 opens this limit; a negative line number is kept.
  if (o.MaxDop == 0) o.MaxDop = 9999;
  o.SrcErr = to16(o.option(kSrcErr));
  if (o.SrcErr <= 0) o.SrcErr = 9999;
  o.CaseSNR = to16(o.option(kCaseSNR));
  o.MinLobe = to16(o.option(kMinLobe));
  if (o.MinLobe <= 0) o.MinLobe = 100;
  o.SrcSNR = to16(o.option(kSrcSNR));
  o.ImageCorrection = static_cast<std::int16_t>(GETINT(0, 1, o, kImageCorrection, console));
  o.MaxVz = o.option(kMaxVz) <= 0.0F ? 99999.9F : o.option(kMaxVz);
  o.MaxVh = o.option(kMaxVh) <= 0.0F ? 99999.9F : o.option(kMaxVh);
  // Percent to fraction: 5 becomes 0.05, and 0 becomes the large default.
  o.Verr = o.option(kVerrPercent) == 0.0F ? 999.999F : o.option(kVerrPercent) / 100.0F;
  o.MinVolume = 0.03F;
  o.Sort = static_cast<std::int16_t>(GETINT(0, 7, o, kSort, console));
  o.RechooseMode = 1;
}

}  // namespace qorv::options
