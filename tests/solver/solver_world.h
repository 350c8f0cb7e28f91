// A small solver world for the tests: run options, one bin table, a source store and the solver
// records, with a helper that stores sources the way the source extraction leaves them.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "options/run_options.h"
#include "solver/doppler_filter.h"
#include "solver/estimation.h"
#include "solver/geometry.h"
#include "solver/normal_sums.h"
#include "solver/source_choice.h"
#include "sources/bins.h"
#include "sources/source_store.h"
#include "support/capture_console.h"
#include "util/console.h"
#include "util/numeric.h"
#include "util/slot.h"

namespace qorv::solver::testing {

// A drift velocity, m/s, North-East-Up.
struct Drift {
  float x = 0.0F;
  float y = 0.0F;
  float z = 0.0F;
};

struct SolverWorld {
  options::RunOptions opts;
  sources::BinTable bins;
  sources::SourceStore store;
  NormalSums sums;
  ChosenSources chosen;
  BinSolutions solutions;
  DopFilterCounters filter;
  test::CaptureConsole console;

  SolverWorld() {
    bins.BinCount = 1;  // one vertical bin unless a test lays out more
  }

  SolverIo io() { return {opts, bins, store, sums, chosen, solutions, filter, console}; }

  // Stores a source (angles in degrees, stored in tenths) in the listed bins and counts it there;
  // returns its store index.
  int add(float zenith, float azimuth, float los_velocity, std::initializer_list<int> in_bins = {1},
          std::int8_t amplitude = 30, std::int8_t error = 1) {
    const int s = store.SourceCount + 1;
    const auto i = util::slot(s);
    store.Zenith10[i] = static_cast<std::int16_t>(util::IROUND(zenith * 10.0F));
    store.Azimuth10[i] = static_cast<std::int16_t>(util::IROUND(azimuth * 10.0F));
    store.Amplitude[i] = amplitude;
    store.SourceError[i] = error;
    store.LosVelocity[i] = los_velocity;
    store.Usable[i] = true;
    store.BinList[i] = {};
    std::size_t k = 0;
    for (const int b : in_bins) {
      store.BinList[i][k++] = static_cast<std::uint8_t>(b);
      ++bins.BinSources[util::slot(b)];
    }
    store.SourceCount = s;
    return s;
  }

  // The line-of-sight velocity a drift gives a source in the stored direction of source s.
  float projected(int s, const Drift& d) const {
    const Vec3 u = source_direction(store, s);
    return d.x * u[0] + d.y * u[1] + d.z * u[2];
  }

  // Stores a source whose velocity is exactly the drift's component along its stored direction.
  int add_fitting(float zenith, float azimuth, const Drift& d,
                  std::initializer_list<int> in_bins = {1}, std::int8_t amplitude = 30) {
    const int s = add(zenith, azimuth, 0.0F, in_bins, amplitude);
    store.LosVelocity[util::slot(s)] = projected(s, d);
    return s;
  }
};

// A BinHooks that records every call ("stats 1", "drift 1", "plot 1", "report 1", "report -1"),
// keeps a copy of the solutions at each group_stats call, and derives the mean drift itself from
// the 3-D solutions: the mean horizontal speed, mean azimuth and mean vertical velocity.
class RecordingHooks final : public BinHooks {
 public:
  explicit RecordingHooks(const BinSolutions& solutions) : solutions_(solutions) {}

  void group_stats(std::int16_t bin) override {
    calls.push_back("stats " + std::to_string(bin));
    snapshots.push_back(solutions_);
  }
  DriftMeans mean_drift(std::int16_t bin) override {
    calls.push_back("drift " + std::to_string(bin));
    DriftMeans m;
    const int n = solutions_.Count3D;
    if (n <= 0) return m;
    for (int i = 0; i < n; ++i) {
      const auto k = static_cast<std::size_t>(i);
      const float vx = solutions_.Vx[k];
      const float vy = solutions_.Vy[k];
      m.vh += std::sqrt(vx * vx + vy * vy);
      m.az += util::ATAND2(vy, vx);
      m.vz += solutions_.Vz[k];
    }
    m.vh /= static_cast<float>(n);
    m.az /= static_cast<float>(n);
    m.vz /= static_cast<float>(n);
    means.push_back(m);
    return m;
  }
  void plot(std::int16_t bin) override { calls.push_back("plot " + std::to_string(bin)); }
  void report(std::int16_t bin) override { calls.push_back("report " + std::to_string(bin)); }

  std::vector<std::string> calls;
  std::vector<BinSolutions> snapshots;
  std::vector<DriftMeans> means;

 private:
  const BinSolutions& solutions_;
};

}  // namespace qorv::solver::testing
