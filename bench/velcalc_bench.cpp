// One VELCALC of a full source store: 2000 sources in each of 25 bins, every bin solved, its
// group statistics formed (GROUPVEL) and a report hook that does nothing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "options/run_options.h"
#include "solver/doppler_filter.h"
#include "solver/estimation.h"
#include "solver/normal_sums.h"
#include "solver/source_choice.h"
#include "sources/bins.h"
#include "sources/source_store.h"
#include "stats/class_scales.h"
#include "stats/group_stats.h"
#include "support/capture_console.h"
#include "util/console.h"
#include "util/numeric.h"
#include "util/slot.h"

namespace {

using namespace qorv;

class StatsHooks final : public solver::BinHooks {
 public:
  StatsHooks(const solver::BinSolutions& solutions, const stats::GraphScales& scales,
             stats::GroupStats& group)
      : solutions_(solutions), scales_(scales), group_(group) {}
  void group_stats(std::int16_t bin) override { stats::GROUPVEL(bin, solutions_, scales_, group_); }
  solver::DriftMeans mean_drift(std::int16_t /*bin*/) override { return {}; }
  void plot(std::int16_t /*bin*/) override {}
  void report(std::int16_t bin) override { benchmark::DoNotOptimize(bin); }

 private:
  const solver::BinSolutions& solutions_;
  const stats::GraphScales& scales_;
  stats::GroupStats& group_;
};

// The run records of the solver, on the heap as in the program (the arrays are large).
struct World {
  options::RunOptions opts;
  sources::BinTable bins;
  sources::SourceStore full;   // the store as the source extraction leaves it
  sources::SourceStore store;  // the copy each VELCALC works on
  solver::NormalSums sums;
  solver::ChosenSources chosen;
  solver::BinSolutions solutions;
  solver::DopFilterCounters filter;
  stats::GraphScales scales;
  stats::GroupStats group;
  test::CaptureConsole console;
};

// 2000 sources within 35 degrees of the zenith with the line-of-sight velocities of a 25 m/s
// drift plus a little deterministic scatter.
void fill(World& w) {
  w.opts.GraphKind = 1;
  stats::SCALEDGR(w.scales, w.opts.GraphKind, w.opts.GraphContent, w.opts);
  w.bins.BinCount = sources::kMaxBins;
  std::uint32_t seed = 12345U;
  auto uniform = [&seed] {
    seed = seed * 1664525U + 1013904223U;
    return static_cast<float>(seed >> 8) / 16777216.0F;
  };
  for (int s = 1; s <= sources::kMaxSources; ++s) {
    const auto i = util::slot(s);
    const float zenith = 35.0F * uniform();
    const float azimuth = 360.0F * uniform();
    w.full.Zenith10[i] = static_cast<std::int16_t>(util::IROUND(zenith * 10.0F));
    w.full.Azimuth10[i] = static_cast<std::int16_t>(util::IROUND(azimuth * 10.0F));
    w.full.Amplitude[i] = static_cast<std::int8_t>(20 + static_cast<int>(20.0F * uniform()));
    w.full.SourceError[i] = static_cast<std::int8_t>(static_cast<int>(8.0F * uniform()));
    const float sz = util::sind(zenith);
    w.full.LosVelocity[i] = 25.0F * sz * util::cosd(azimuth) + 10.0F * sz * util::sind(azimuth) +
                            2.0F * util::cosd(zenith) + 3.0F * (uniform() - 0.5F);
    w.full.Usable[i] = true;
    // Every source in every bin: the source choice of a bin marks the sources outside it
    // unusable for the bins after it, so only this way does every bin solve all 2000.
    for (int b = 1; b <= sources::kMaxBins; ++b) {
      w.full.BinList[i][util::slot(b)] = static_cast<std::uint8_t>(b);
      ++w.bins.BinSources[util::slot(b)];
    }
  }
  w.full.SourceCount = sources::kMaxSources;
}

void BM_VelcalcFullStore(benchmark::State& state) {
  auto w = std::make_unique<World>();
  fill(*w);
  StatsHooks hooks(w->solutions, w->scales, w->group);
  for (auto _ : state) {
    // The source choice marks the sources it takes; every VELCALC starts from the full store
    // (a copy of about 70 KB, small beside the solution).
    w->store = w->full;
    std::int16_t tries = 0;
    solver::SolverIo io{w->opts,   w->bins,      w->store,  w->sums,
                        w->chosen, w->solutions, w->filter, w->console};
    solver::VELCALC(tries, io, hooks);
    benchmark::DoNotOptimize(w->group);
  }
  state.SetItemsProcessed(state.iterations() * sources::kMaxSources);
  // The 3-D solutions of the last VELCALC over all bins, so that a change of the work shows.
  int solutions = 0;
  for (const std::int32_t n : w->group.Count3DByBin) solutions += n;
  state.counters["solutions"] = solutions;
}
BENCHMARK(BM_VelcalcFullStore)->Unit(benchmark::kMicrosecond);

}  // namespace
