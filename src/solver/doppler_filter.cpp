// The Doppler filter pass and the line-of-sight velocity a mean drift predicts.
#include "solver/doppler_filter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "solver/source_choice.h"
#include "util/numeric.h"
#include "util/slot.h"

namespace qorv::solver {
namespace {

// Reference height of the prediction geometry (any positive value gives the same velocities).
constexpr float kHeight = 250.0F;
// The start of the minimum search over the elevation scan.
constexpr float kNoSpeed = 2000.0F;
// A squared distance term at or below this counts as 0.
constexpr float kQFloor = 0.0005F;
// The elevation scan runs over whole degrees 1..89.
constexpr int kScanSteps = 89;

// Per step of the scan, what depends on the step alone: the squared tangent of the step's angle
// times the squared height, formed by the very operations the scan used to repeat on every call.
// Filled once and never changed.
struct ScanTable {
  std::array<float, kScanSteps> t_h2{};
  ScanTable() {
    const float h2 = kHeight * kHeight;
    for (int step = 1; step <= kScanSteps; ++step) {
      const float i = static_cast<float>(step);
      const float cos_i = std::cos(i / util::kDegreesPerRadian);
      const float t = 1.0F / (cos_i * cos_i) - 1.0F;
      t_h2[util::slot(step)] = t * h2;
    }
  }
};

const ScanTable& scan_table() {
  static const ScanTable table;
  return table;
}

// The horizontal speed scaled by the distance ratio of offset (x, y) at height H.
float offset_speed(float vh, float r, float x, float y) {
  float q = r * r + x * x + 2.0F * x * r;
  if (q <= kQFloor) q = 0.0F;
  const float w = kHeight * kHeight + y * y + x * x;
  return vh * std::sqrt(q / w);
}

}  // namespace

void DFILTER(const DriftMeans& means, const options::RunOptions& opts, sources::SourceStore& store,
             DopFilterCounters& counters) {
  if (means.vh == 0.0F && means.az == 0.0F) return;
  float vpred = 0.0F;
  counters.DopTested = 0;
  counters.DopPassed = 0;
  const float mode = opts.option(options::kDopplerFilter);
  if (mode == 0.0F) return;
  const float band = opts.option(options::kDopplerBand);
  const int count = std::clamp(store.SourceCount, 0, sources::kMaxSources);
  for (int s = 1; s <= count; ++s) {
    const std::size_t i = util::slot(s);
    if (!store.Usable[i]) continue;
    ++counters.DopTested;
    if (mode == 1.0F) store.Usable[i] = false;
    if (mode == 2.0F) store.Usable[i] = true;
    DFILVR(means.vh, means.az, means.vz, static_cast<float>(store.Zenith10[i]) / 10.0F,
           static_cast<float>(store.Azimuth10[i]) / 10.0F, vpred);
    const float v = store.LosVelocity[i];
    if (vpred - band <= v && v <= vpred + band) {
      ++counters.DopPassed;
      if (mode == 1.0F) store.Usable[i] = true;
      if (mode == 2.0F) store.Usable[i] = false;
    }
  }
  counters.DopPercent = 0;
  if (counters.DopTested > 0) {
    const float share =
        static_cast<float>(counters.DopPassed) / static_cast<float>(counters.DopTested) * 100.0F;
    counters.DopPercent = util::trunc_to_int16(share);
  }
}

void DFILVR(float vh, float az, float vz, float zenith, float azimuth, float& vpred) {
  if (vh <= 0.0F) return;
  const float h2 = kHeight * kHeight;
  const float r = (vz / vh) * kHeight;
  float d = azimuth - az;
  if (d < 0.0F) d = d + 360.0F;
  const float tan_d = std::tan(d / util::kDegreesPerRadian);
  const float s = 1.0F + tan_d * tan_d;
  const float cos_z = std::cos(zenith / util::kDegreesPerRadian);
  const float t = 1.0F / (cos_z * cos_z) - 1.0F;
  const float tan_dpi = std::tan(d * util::kPi / 180.0F);
  const float x0 = std::sqrt(t * h2 / s);
  const float xn0 = -x0;
  const float y0 = tan_dpi * x0;
  const float yn0 = tan_dpi * xn0;
  float sign = vz < 0.0F ? -1.0F : 1.0F;
  float best = kNoSpeed;
  // The scan looks for the least speed on the positive offsets of each step when the drift
  // sinks, on the negative ones when it rises (a vz that is neither leaves sign and best alone).
  const ScanTable& scan = scan_table();
  if (vz < 0.0F) {
    for (int step = 1; step <= kScanSteps; ++step) {
      const float i = static_cast<float>(step);
      const float xp = std::sqrt(scan.t_h2[util::slot(step)] / s);
      const float yp = tan_dpi * xp;
      const float vp = offset_speed(vh, r, xp, yp);
      if (vp < best) {
        best = vp;
        if (90.0F <= d && d <= 270.0F) sign = 1.0F;
        if (i > zenith && (d < 90.0F || d > 270.0F)) sign = 1.0F;
      }
    }
  } else if (vz >= 0.0F) {
    for (int step = 1; step <= kScanSteps; ++step) {
      const float i = static_cast<float>(step);
      const float xm = -std::sqrt(scan.t_h2[util::slot(step)] / s);
      const float ym = tan_dpi * xm;
      const float vm = offset_speed(vh, r, xm, ym);
      if (vm < best) {
        best = vm;
        if (d >= 270.0F || d <= 90.0F) sign = -1.0F;
        if (90.0F < d && d < 270.0F && i > zenith) sign = -1.0F;
      }
    }
  }
  const float v0 = offset_speed(vh, r, x0, y0);
  const float vn = offset_speed(vh, r, xn0, yn0);
  vpred = v0;
  if (0.0F <= d && d < 90.0F) vpred = sign * v0;
  if (90.0F <= d && d < 270.0F) vpred = sign * vn;
  if (270.0F <= d && d <= 360.0F) vpred = sign * v0;
  vpred = -vpred;
}

}  // namespace qorv::solver
