// Velocity estimation: every bin of a closed velocity interval gets its running series of
// line-of-sight and three-dimensional drift velocities.
#pragma once

#include <array>
#include <cstdint>

#include "app/run_options.h"
#include "driver/bins.h"
#include "driver/source_store.h"
#include "solver/doppler_filter.h"
#include "solver/normal_sums.h"
#include "solver/source_choice.h"
#include "util/console.h"

namespace qorv::solver {

inline constexpr int kMaxSolutions = 2000;

// The individual solutions of the bin solved last; index i - 1 holds solution i.
struct BinSolutions {
  std::int16_t Count3D = 0;
  std::array<float, kMaxSolutions> Vx{};      // North, m/s
  std::array<float, kMaxSolutions> Vy{};      // East, m/s
  std::array<float, kMaxSolutions> Vz{};      // Up, m/s
  std::array<float, kMaxSolutions> FitRms{};  // m/s
  std::array<float, kMaxSolutions> FitDet{};
  std::int16_t CountLos = 0;
  std::array<float, kMaxSolutions> LosVel{};  // m/s
  std::array<float, kMaxSolutions> LosRms{};  // m/s
};

// What VELCALC needs from the layers above the solver, called with the bin number.
class BinHooks {
 public:
  virtual ~BinHooks() = default;
  // GROUPVEL: the group statistics of the bin just solved.
  virtual void group_stats(std::int16_t bin) = 0;
  // The bin's mean horizontal speed, mean azimuth and mean vertical velocity (for the filter).
  virtual DriftMeans mean_drift(std::int16_t bin) = 0;
  // OUTPUTGR: the screen plot of the bin.
  virtual void plot(std::int16_t bin) = 0;
  // OUTPUT: the report of the bin (-1: an interval in which no bin held sources).
  virtual void report(std::int16_t bin) = 0;
};

// The run records VELCALC reads and writes.
struct SolverIo {
  const options::RunOptions& opts;
  driver::BinTable& bins;
  driver::SourceStore& store;
  NormalSums& sums;
  ChosenSources& chosen;
  BinSolutions& solutions;
  DopFilterCounters& filter;
  util::Console& console;
};

// VELCALC: solves and reports every bin of the velocity interval that received sources.
void VELCALC(std::int16_t& tries, SolverIo& io, BinHooks& hooks);

}  // namespace qorv::solver
