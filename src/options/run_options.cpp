// The start-up check and the derived run values.
#include "options/run_options.h"

#include "util/numeric.h"
#include "util/text_field.h"
#include "util/time_code.h"

namespace qorv::options {
namespace {

std::int16_t to16(float v) { return util::trunc_to_int16(v); }

}  // namespace

std::int32_t GETINT(std::int32_t min, std::int32_t max, float value, int code,
                    util::Console& console) {
  std::int32_t v = util::trunc_to_int(value);
  if (v >= min && v <= max) return v;
  static const util::Layout kLine{"(A, I3)"};
  console.line(util::format_line(kLine, {" ****..Menu option error..", code}));
  console.line(util::format_line(kLine, {" ACTION---> option changed to", min}));
  return min;
}

std::int32_t GETINT(std::int32_t min, std::int32_t max, const RunOptions& opts, int code,
                    util::Console& console) {
  return GETINT(min, max, opts.option(code), code, console);
}

void READINPUT(RunOptions& opts, util::Console& console) {
  GETINT(1, 4, opts, 10, console);
  GETINT(1, 4, opts, 12, console);
  std::int32_t m = GETINT(0, 3, opts, 16, console);
  GETINT(0, 2, opts, 17, console);
  if (m == 2 || m == 3) GETINT(1, 2, opts, 18, console);
  if (m <= 1 || m == 3) {
    GETINT(-96, 96, opts, 22, console);
    GETINT(-96, 96, opts, 24, console);
    GETINT(1, 2, opts, 26, console);
  }
  if (m == 2) {
    std::int32_t k = GETINT(1, 5, opts, 28, console);
    if (k == 5) {
      for (int c = 30; c <= 33; ++c) GETINT(0, 15, opts, c, console);
    }
  }
  if (m == 3) GETINT(1, 4, opts, 40, console);

  std::int16_t start[11];
  std::int16_t end[11];
  for (int i = 0; i < 11; ++i) {
    start[i] = to16(opts.option(44 + i));
    end[i] = to16(opts.option(56 + i));
  }
  double s = util::PARSETIME(start);
  double e = util::PARSETIME(end);
  if (e != 0.0 && s > e) {
    console.line(" ****..Menu option error..****");
    console.line(" Entered start time exceeds entered ending time Code = 44, 56");
    console.line(" ACTION---> Options changed to STARTTIME=0, ENDTIME=0");
  }
  float screen = opts.option(103);
  opts.DisplayMode = screen > 0.0F ? 1 : (screen < 0.0F ? -1 : 0);
}

void derive_before_channel(RunOptions& o, util::Console& console) {
  std::int32_t v = GETINT(0, 8000, o, 108, console);
  if (v != 0) {
    o.VelocityScale = static_cast<float>(v);
    o.VelocityScaleZ = static_cast<float>(v) / 10.0F;
  } else {
    o.VelocityScale = 1000.0F;
    o.VelocityScaleZ = 100.0F;
  }
  o.GraphMode = GETINT(1, 2, o, 104, console) == 2;
  if (o.GraphMode) {
    o.GraphKind = static_cast<std::int16_t>(GETINT(1, 3, o, 106, console));
    o.GraphContent = static_cast<std::int16_t>(GETINT(1, 10, o, 110, console));
    o.Cleaning = static_cast<std::int16_t>(GETINT(0, 15, o, 112, console));
    std::int32_t flags = GETINT(0, 1, o, 114, console);
    flags += 2 * GETINT(0, 1, o, 116, console);
    flags += 4 * GETINT(0, 1, o, 118, console);
    if (o.option(120) != 0.0F) {
      flags += 8;
      GETINT(0, 15, o, 120, console);
    }
    flags += 16 * GETINT(0, 1, o, 122, console);
    flags += 32 * GETINT(0, 1, o, 124, console);
    flags += 64 * GETINT(0, 1, o, 126, console);
    o.GraphFlags = static_cast<std::int16_t>(flags);
    o.ListKind = 0;
  } else {
    o.GraphKind = 0;
    o.GraphContent = 0;
    o.Cleaning = 0;
    o.GraphFlags = 0;
    o.ListKind = static_cast<std::int16_t>(GETINT(0, 6, o, 128, console));
  }
  o.DvlFile = !o.GraphMode && o.ListKind != 0 && GETINT(1, 2, o, 130, console) == 2;
}

void derive_after_channel(RunOptions& o, util::Console& console) {
  o.IntervalMode = static_cast<std::int16_t>(GETINT(1, 4, o, 134, console));
  o.GridStep = 60.0 * GETINT(0, 15, o, 120, console);
  std::int32_t max_subcases = GETINT(0, 30000, o, 135, console);
  o.MaxSubcases = max_subcases == 0 ? 9999999 : max_subcases;
  o.Weight = static_cast<std::int16_t>(GETINT(0, 5, o, 136, console));
  o.MinSrc = to16(o.option(138));
  if (o.MinSrc < 3) o.MinSrc = 3;
  o.MinDop = to16(o.option(140));
  o.MaxDop = to16(o.option(142));
  if (o.MaxDop == 0) o.MaxDop = 9999;
  o.SrcErr = to16(o.option(144));
  if (o.SrcErr <= 0) o.SrcErr = 9999;
  o.CaseSNR = to16(o.option(146));
  o.MinLobe = to16(o.option(148));
  if (o.MinLobe <= 0) o.MinLobe = 100;
  o.SrcSNR = to16(o.option(150));
  o.ImageCorrection = static_cast<std::int16_t>(GETINT(0, 1, o, 152, console));
  o.MaxVz = o.option(154) <= 0.0F ? 99999.9F : o.option(154);
  o.MaxVh = o.option(156) <= 0.0F ? 99999.9F : o.option(156);
  o.Verr = o.option(158) == 0.0F ? 999.999F : o.option(158) / 100.0F;
  o.MinVolume = 0.03F;
  o.Sort = static_cast<std::int16_t>(GETINT(0, 7, o, 160, console));
  o.RechooseMode = 1;
}

}  // namespace qorv::options
