// Velocity estimation: every bin of a closed velocity interval gets its running series of
// line-of-sight and three-dimensional drift velocities.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "options/run_options.h"
#include "solver/doppler_filter.h"
#include "solver/geometry.h"
#include "solver/normal_sums.h"
#include "solver/source_choice.h"
#include "sources/bins.h"
#include "sources/source_store.h"
#include "util/console.h"
#include "util/field_list.h"

namespace qorv::solver {

inline constexpr int kMaxSolutions = 2000;
// A pass adds at most one solution per chosen source, and the chosen list holds at most the
// store's sources: so the solutions never overflow in a run, and the excess that the passes count
// and report beyond this capacity stays 0.
static_assert(kMaxSolutions >= sources::kMaxSources, "a pass must find room for every source");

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

// What a copy of the solutions holds: each count and its first `count` solutions (the plot and
// report of a bin solved on a worker thread read them so).
using Solution3DFields =
    util::CountedFields<&BinSolutions::Count3D, &BinSolutions::Vx, &BinSolutions::Vy,
                        &BinSolutions::Vz, &BinSolutions::FitRms, &BinSolutions::FitDet>;
using SolutionLosFields =
    util::CountedFields<&BinSolutions::CountLos, &BinSolutions::LosVel, &BinSolutions::LosRms>;
static_assert(util::field_count<BinSolutions>() == Solution3DFields::size + SolutionLosFields::size,
              "every field of BinSolutions is in Solution3DFields or SolutionLosFields");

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
  sources::BinTable& bins;
  sources::SourceStore& store;
  NormalSums& sums;
  ChosenSources& chosen;
  BinSolutions& solutions;
  DopFilterCounters& filter;
  util::Console& console;
};

// VELCALC: solves and reports every bin of the velocity interval that received sources. For each
// bin: every stored source usable again (usable_again), choice and order of its sources, the
// line-of-sight pass, 3-D passes until no re-choice is asked for, the group statistics; with the
// Doppler filter on (option 161 > 0) the bin is filtered and solved once more; then the plot
// (option 103 > 0) and the report. An interval in which no bin was reported gives one report with
// bin -1. `tries` ends as the re-choice count of the last bin solved.
void VELCALC(std::int16_t& tries, SolverIo& io, BinHooks& hooks);

// The console line of a pass that found more solutions than it can keep: `routine` (INDIVELOS
// or INDIVEL3D), the number of solutions beyond the capacity and the capacity, for example
// " INDIVELOS --   1 Excess velocities. Limit =  2000".
std::string excess_line(std::string_view routine, int excess);

// INDIVELOS: the line-of-sight pass over the chosen list. Each source is added to the sums; the
// fit is kept as the next line-of-sight solution when INDLOSOK accepts it, otherwise the source
// is withdrawn again.
void INDIVELOS(const options::RunOptions& opts, const sources::BinTable& bins,
               sources::SourceStore& store, NormalSums& sums, const ChosenSources& chosen,
               BinSolutions& solutions, util::Console& console);

// VOLCHECK: brings three well-spread sources (6 x determinant of their unit vectors at least
// `MinVolume`) to the head of the chosen list, trying the later sources in list order in place
// of positions 2, 3, 1, 2, ...; without such a triple the list is emptied. Fewer than 3 sources
// empty the list silently.
void VOLCHECK(const options::RunOptions& opts, const sources::SourceStore& store,
              ChosenSources& chosen, util::Console& console);

// INDIVEL3D: a 3-D pass over the chosen list. The first MinSrc - 1 sources are added unsolved;
// every further source is added and the system solved; an accepted solution is stored, a
// rejected one withdraws its source. stop is set (and the pass ends) when the first solution
// fails or the normal matrix turns singular.
void INDIVEL3D(bool& stop, const options::RunOptions& opts, const sources::BinTable& bins,
               sources::SourceStore& store, NormalSums& sums, const ChosenSources& chosen,
               BinSolutions& solutions, util::Console& console);

// IND3DOK: acceptance of a 3-D solution vel with rms residual rms and normal determinant det,
// k being the list position of the source just added: vh <= MaxVh, |vz| <= MaxVz,
// rms / |vel| <= Verr and |det| > 1.0E-10. A failure at k <= MinSrc sets stop.
bool IND3DOK(const Vec3& vel, float rms, double det, bool& stop, int k,
             const options::RunOptions& opts);

// CHECKINDV: after a 3-D pass; more than 10 re-choices end the bin (empty list, no stop), a
// stop asks RECHOOSE for a re-choice.
void CHECKINDV(std::int16_t bin, bool& stop, std::int16_t& tries, ChosenSources& chosen,
               const options::RunOptions& opts);

// RECHOOSE: counts a re-choice and drops the first MinSrc sources of the chosen list.
void RECHOOSE(std::int16_t bin, std::int16_t& tries, ChosenSources& chosen,
              const options::RunOptions& opts);

}  // namespace qorv::solver
