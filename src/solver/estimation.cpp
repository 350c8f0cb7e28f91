// Velocity estimation: the line-of-sight pass, the volume check, the 3-D passes with their
// re-choices, and the bin loop of a velocity interval.
#include "solver/estimation.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>

#include "util/slot.h"
#include "util/text_field.h"

namespace qorv::solver {
namespace {

// Smallest magnitude of an accepted normal determinant.
constexpr double kMinDeterminant = 1.0E-10;
// VOLCHECK keeps its running product of pivots within these magnitudes (0 stays 0).
constexpr float kVolumeFloor = 1.0E-10F;
constexpr float kVolumeCeiling = 1.0E10F;
// The search for a new list stops once the re-choice counter exceeds this.
constexpr int kMaxTries = 10;

bool text_mode(const options::RunOptions& opts) { return opts.DisplayMode == 0; }

// Adds store source s to the sums with its weight, or withdraws it with the negated weight.
// `sight` is the unit vector of the current bin's reference direction (sight_unit).
void add_source(int s, bool withdraw, const options::RunOptions& opts, const Vec3& sight,
                sources::SourceStore& store, NormalSums& sums) {
  const float w = WEIGHT(store, s, opts.Weight, opts);
  const Vec3 r = source_direction(store, s);
  const float v = store.LosVelocity[source_slot(s)];
  ADDTOSUMS(sums, sight, v, withdraw ? -w : w, r[0], r[1], r[2]);
}

// The next solution slot: the count grows up to the capacity; beyond it the last slot is reused
// and the excess counted.
std::size_t next_solution(std::int16_t& count, int& excess) {
  if (count >= kMaxSolutions) {
    count = kMaxSolutions;
    ++excess;
  } else {
    ++count;
  }
  return util::slot(count);
}

// Brings a running product into [1.0E-10, 1.0E10] in magnitude; 0 stays 0.
float clamp_volume(float d) {
  if (d > 0.0F && d < kVolumeFloor) return kVolumeFloor;
  if (d < 0.0F && std::abs(d) < kVolumeFloor) return -kVolumeFloor;
  if (d > kVolumeCeiling) return kVolumeCeiling;
  if (d < -kVolumeCeiling) return -kVolumeCeiling;
  return d;
}

}  // namespace

std::string excess_line(std::string_view routine, int excess) {
  static const util::Layout layout{"(1X, A, ' --', I4, ' Excess velocities. Limit =', I6)"};
  return util::format_line(layout, {routine, excess, kMaxSolutions});
}

void INDIVELOS(const options::RunOptions& opts, const sources::BinTable& bins,
               sources::SourceStore& store, NormalSums& sums, const ChosenSources& chosen,
               BinSolutions& solutions, util::Console& console) {
  const int n = chosen_count(chosen);
  if (n <= 0) {
    solutions.CountLos = 0;
    console.line("  INDIVELOS -- Not enough sources.");
    return;
  }
  solutions.CountLos = 0;
  int excess = 0;
  const Vec3 sight = sight_unit(bins, chosen.CurrentBin);
  for (int k = 1; k <= n; ++k) {
    const int s = chosen.ChosenList[util::slot(k)];
    add_source(s, false, opts, sight, store, sums);
    const float vlos = VELLOS(sums);
    const float rms = VLOSRMS(sums, vlos);
    if (INDLOSOK(vlos, rms, opts)) {
      const std::size_t i = next_solution(solutions.CountLos, excess);
      solutions.LosVel[i] = vlos;
      solutions.LosRms[i] = rms;
    } else {
      add_source(s, true, opts, sight, store, sums);
    }
  }
  if (excess > 0) {
    const std::string line = excess_line("INDIVELOS", excess);
    // In graphics mode the line is left open.
    if (text_mode(opts)) {
      console.line(line);
    } else {
      console.text(line);
    }
  }
}

void VOLCHECK(const options::RunOptions& opts, const sources::SourceStore& store,
              ChosenSources& chosen, util::Console& console) {
  const int n = chosen_count(chosen);
  if (n < 3) {
    chosen.ChosenCount = 0;
    return;
  }
  Matrix3 m{};
  for (int i = 1; i <= 3; ++i)
    m[util::slot(i)] = source_direction(store, chosen.ChosenList[util::slot(i)]);
  int tried = 0;
  for (;;) {
    Matrix3 lu = m;
    Pivots3 indx{};
    float d = 1.0F;
    bool singular = false;
    LUDECOMP(lu, 3, indx, d, singular, console);
    float volume = d;
    for (std::size_t i = 0; i < 3; ++i) volume = clamp_volume(volume) * lu[i][i];
    volume = 6.0F * volume;
    if (!singular && std::abs(volume) >= opts.MinVolume) return;
    ++tried;
    if (tried + 3 > n) break;
    // The candidates replace positions 2, 3, 1, 2, ... in turn.
    const int p = (tried % 3) + 1;
    std::swap(chosen.ChosenList[util::slot(p)], chosen.ChosenList[util::slot(tried + 3)]);
    m[util::slot(p)] = source_direction(store, chosen.ChosenList[util::slot(p)]);
  }
  if (text_mode(opts)) console.line("  VOLCHECK -- Insufficient volume.  Skipping ...");
  chosen.ChosenCount = 0;
}

void INDIVEL3D(bool& stop, const options::RunOptions& opts, const sources::BinTable& bins,
               sources::SourceStore& store, NormalSums& sums, const ChosenSources& chosen,
               BinSolutions& solutions, util::Console& console) {
  stop = false;
  const int n = chosen_count(chosen);
  const int min_src = opts.MinSrc;
  assert(min_src >= 1 && "MinSrc is at least 3");
  if (n < min_src) {
    solutions.Count3D = 0;
    if (text_mode(opts)) console.line(" INDIVEL3D -- Not enough sources.");
    return;
  }
  const Vec3 sight = sight_unit(bins, chosen.CurrentBin);
  for (int k = 1; k <= min_src - 1; ++k) {
    add_source(chosen.ChosenList[util::slot(k)], false, opts, sight, store, sums);
  }
  solutions.Count3D = 0;
  int excess = 0;
  for (int k = std::max(min_src, 1); k <= n; ++k) {
    const int s = chosen.ChosenList[util::slot(k)];
    add_source(s, false, opts, sight, store, sums);
    Vec3 vel{};
    double det = 0.0;
    bool singular = false;
    SOLVESYS(sums, vel, det, singular, console);
    const float rms = RMSESQ(sums, vel);
    const bool ok = IND3DOK(vel, rms, det, stop, k, opts);
    stop = stop || singular;
    if (stop) return;
    if (ok) {
      const std::size_t i = next_solution(solutions.Count3D, excess);
      solutions.Vx[i] = vel[0];
      solutions.Vy[i] = vel[1];
      solutions.Vz[i] = vel[2];
      solutions.FitRms[i] = rms;
      solutions.FitDet[i] = static_cast<float>(det);
    } else {
      add_source(s, true, opts, sight, store, sums);
    }
  }
  if (excess > 0 && text_mode(opts)) {
    console.line(excess_line("INDIVEL3D", excess));
  }
}

bool IND3DOK(const Vec3& vel, float rms, double det, bool& stop, int k,
             const options::RunOptions& opts) {
  stop = false;
  const float vx = vel[0];
  const float vy = vel[1];
  const float vz = vel[2];
  const float vh = std::sqrt(vx * vx + vy * vy);
  const float vtot = std::sqrt(vx * vx + vy * vy + vz * vz);
  const float e = vtot > 0.0F ? rms / vtot : kNoRelativeError;
  const bool ok = vh <= opts.MaxVh && std::abs(vz) <= opts.MaxVz && e <= opts.Verr &&
                  std::abs(det) > kMinDeterminant;
  if (ok) return true;
  // Only a failure of the pass's first solution asks for a re-choice.
  stop = k <= opts.MinSrc;
  return false;
}

void CHECKINDV(std::int16_t bin, bool& stop, std::int16_t& tries, ChosenSources& chosen,
               const options::RunOptions& opts) {
  if (tries > kMaxTries) {
    stop = false;
    chosen.ChosenCount = 0;
  }
  if (stop) RECHOOSE(bin, tries, chosen, opts);
}

void RECHOOSE(std::int16_t /*bin*/, std::int16_t& tries, ChosenSources& chosen,
              const options::RunOptions& opts) {
  // The only re-choice there is (RechooseMode 1): drop the first MinSrc sources.
  ++tries;
  const int left = static_cast<int>(chosen.ChosenCount) - static_cast<int>(opts.MinSrc);
  if (left <= 0) {
    chosen.ChosenCount = 0;
    return;
  }
  chosen.ChosenCount = static_cast<std::int16_t>(left);
  for (int k = 1; k <= left; ++k) {
    chosen.ChosenList[util::slot(k)] = chosen.ChosenList[util::slot(k + opts.MinSrc)];
  }
}

void VELCALC(std::int16_t& tries, SolverIo& io, BinHooks& hooks) {
  bool reported = false;
  bool filtered = false;
  const int bin_count = std::clamp(static_cast<int>(io.bins.BinCount), 0, sources::kMaxBins);
  for (int b = 1; b <= bin_count; ++b) {
    if (io.bins.BinSources[util::slot(b)] <= 0) continue;
    const auto bin = static_cast<std::int16_t>(b);
    // Each bin chooses from every source of the interval; the first bin finds them so.
    usable_again(io.store);
    for (;;) {
      CHOOSE(bin, io.store, io.chosen);
      SORTSOURCE(io.opts.Sort, io.store, io.chosen);
      tries = 0;
      ZEROSUMS(io.sums, io.solutions.Count3D);
      INDIVELOS(io.opts, io.bins, io.store, io.sums, io.chosen, io.solutions, io.console);
      bool stop = false;
      do {
        ZEROSUMS(io.sums, io.solutions.Count3D);
        VOLCHECK(io.opts, io.store, io.chosen, io.console);
        INDIVEL3D(stop, io.opts, io.bins, io.store, io.sums, io.chosen, io.solutions, io.console);
        CHECKINDV(bin, stop, tries, io.chosen, io.opts);
      } while (stop);
      hooks.group_stats(bin);
      if (filtered || !(io.opts.option(options::kDopplerFilter) > 0.0F)) break;
      // The first solution of the bin is filtered against its mean drift and solved again.
      filtered = true;
      DFILTER(hooks.mean_drift(bin), io.opts, io.store, io.filter);
    }
    filtered = false;
    if (io.opts.option(options::kScreenPlots) > 0.0F) hooks.plot(bin);
    hooks.report(bin);
    reported = true;
  }
  if (!reported) hooks.report(-1);
}

}  // namespace qorv::solver
