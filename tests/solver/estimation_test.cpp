// Velocity estimation: the line-of-sight pass, the volume check, the 3-D passes and re-choices,
// and the bin loop with its calls to the layers above.
#include "solver/estimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "solver_world.h"
#include "util/slot.h"

namespace qorv::solver {
namespace {

using testing::Drift;
using testing::RecordingHooks;
using testing::SolverWorld;

using Calls = std::vector<std::string>;

std::vector<int> list_of(const ChosenSources& chosen) {
  return {chosen.ChosenList.begin(), chosen.ChosenList.begin() + chosen.ChosenCount};
}

// Directions (zenith, azimuth) spread well enough for every consecutive triple.
constexpr float kSpread[][2] = {{30.0F, 0.0F},  {30.0F, 120.0F}, {30.0F, 240.0F},
                                {20.0F, 60.0F}, {20.0F, 180.0F}, {20.0F, 300.0F},
                                {10.0F, 30.0F}, {25.0F, 150.0F}, {15.0F, 270.0F}};

class VelcalcTest : public ::testing::Test {
 protected:
  std::int16_t run() {
    std::int16_t tries = -1;
    SolverIo io = w.io();
    VELCALC(tries, io, hooks);
    return tries;
  }
  void expect_solution(std::size_t i, const Drift& d, float tolerance) {
    SCOPED_TRACE(::testing::Message() << "3-D solution " << i + 1);
    EXPECT_NEAR(w.solutions.Vx[i], d.x, tolerance);
    EXPECT_NEAR(w.solutions.Vy[i], d.y, tolerance);
    EXPECT_NEAR(w.solutions.Vz[i], d.z, tolerance);
  }

  SolverWorld w;
  RecordingHooks hooks{w.solutions};
};

TEST_F(VelcalcTest, ThreeSpreadSourcesGiveTheirDrift) {
  const Drift d{10.0F, 20.0F, 5.0F};
  w.add_fitting(0.0F, 0.0F, d);
  w.add_fitting(30.0F, 0.0F, d);
  w.add_fitting(30.0F, 90.0F, d);
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(w.solutions.Count3D, 1);
  expect_solution(0, d, 1e-4F);
  EXPECT_EQ(w.solutions.FitRms[0], 0.0F);
  EXPECT_NEAR(w.solutions.FitDet[0], 0.0625F, 1e-6F);
  EXPECT_EQ(w.solutions.CountLos, 3);
  EXPECT_EQ(w.console.out(), "");
  EXPECT_EQ(hooks.calls, (Calls{"stats 1", "report 1"}));
}

TEST_F(VelcalcTest, TwoSourcesAreTooFewForTheThreeDimensionalPass) {
  const Drift d{10.0F, 20.0F, 5.0F};
  w.add_fitting(0.0F, 0.0F, d);
  w.add_fitting(30.0F, 0.0F, d);
  run();
  EXPECT_EQ(w.solutions.Count3D, 0);
  EXPECT_EQ(w.solutions.CountLos, 2);
  EXPECT_EQ(w.console.out(), " INDIVEL3D -- Not enough sources.\n");
  EXPECT_EQ(hooks.calls, (Calls{"stats 1", "report 1"}));

  // Outside text mode the line is not written.
  w.opts.DisplayMode = 1;
  w.console.clear();
  w.store.Usable = {true, true};
  run();
  EXPECT_EQ(w.console.out(), "");
}

TEST_F(VelcalcTest, ThreeOverheadSourcesHaveNoVolume) {
  for (int i = 0; i < 3; ++i) w.add(0.0F, 0.0F, 5.0F);
  run();
  EXPECT_EQ(w.solutions.Count3D, 0);
  EXPECT_EQ(w.console.out(),
            "  VOLCHECK -- Insufficient volume.  Skipping ...\n"
            " INDIVEL3D -- Not enough sources.\n");
  w.opts.DisplayMode = 1;
  w.console.clear();
  w.store.Usable = {true, true, true};
  run();
  EXPECT_EQ(w.console.out(), "");
}

// Weight mode 1 weighs a source by its amplitude: sources of amplitude 0 add nothing to the sums.
// The line-of-sight fit is empty and rejected, and the first 3-D solution meets a singular normal
// matrix: the pass stops, the re-choice drops the three sources and the next pass has none.
TEST(VelcalcSingular, ASingularFirstSolutionDropsTheSourcesAndEndsTheBin) {
  struct Case {
    std::int16_t display_mode;
    const char* console;
  };
  const Case cases[] = {
      {0, " LUDECOMP -- Singular matrix\n INDIVEL3D -- Not enough sources.\n"},
      {1, " LUDECOMP -- Singular matrix\n"},  // graphics mode: only the solver's line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display_mode);
    SolverWorld w;
    RecordingHooks hooks{w.solutions};
    w.opts.Weight = 1;
    w.opts.DisplayMode = c.display_mode;
    const Drift d{10.0F, 20.0F, 5.0F};
    w.add_fitting(0.0F, 0.0F, d, {1}, 0);
    w.add_fitting(30.0F, 0.0F, d, {1}, 0);
    w.add_fitting(30.0F, 90.0F, d, {1}, 0);
    std::int16_t tries = -1;
    SolverIo io = w.io();
    VELCALC(tries, io, hooks);
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(w.solutions.CountLos, 0);
    EXPECT_EQ(w.solutions.Count3D, 0);
    EXPECT_EQ(w.chosen.ChosenCount, 0);
    EXPECT_EQ(w.console.out(), c.console);
    EXPECT_EQ(hooks.calls, (Calls{"stats 1", "report 1"}));
  }
}

TEST_F(VelcalcTest, AnEmptyChoiceWritesTheLineOfSightLineInEveryMode) {
  w.add(10.0F, 0.0F, 5.0F);
  w.store.BinList[0][0] = 2;  // counted in the bin, but listed in another
  w.opts.DisplayMode = 1;
  run();
  EXPECT_EQ(w.console.out(), "  INDIVELOS -- Not enough sources.\n");
  EXPECT_EQ(w.solutions.CountLos, 0);
  EXPECT_EQ(hooks.calls, (Calls{"stats 1", "report 1"}));
}

TEST_F(VelcalcTest, AFastFirstSolutionDropsTheFirstSourcesAndRestarts) {
  w.opts.MaxVh = 300.0F;
  const Drift fast{400.0F, 300.0F, 0.0F};
  const Drift slow{-20.0F, 35.0F, 4.0F};
  for (int i = 0; i < 3; ++i) w.add_fitting(kSpread[i][0], kSpread[i][1], fast);
  for (int i = 3; i < 9; ++i) w.add_fitting(kSpread[i][0], kSpread[i][1], slow);
  EXPECT_EQ(run(), 1);
  ASSERT_EQ(w.solutions.Count3D, 4);
  for (std::size_t i = 0; i < 4; ++i) expect_solution(i, slow, 1e-3F);
  EXPECT_EQ(list_of(w.chosen), (std::vector<int>{4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(w.console.out(), "");
}

TEST_F(VelcalcTest, AfterElevenRestartsTheNextFailingPassEndsTheBin) {
  w.opts.MaxVh = 300.0F;
  const Drift fast{400.0F, 300.0F, 0.0F};
  for (int i = 0; i < 40; ++i) w.add_fitting(kSpread[i % 9][0], kSpread[i % 9][1], fast);
  EXPECT_EQ(run(), 11);
  EXPECT_EQ(w.chosen.ChosenCount, 0);
  EXPECT_EQ(w.solutions.Count3D, 0);
  EXPECT_EQ(w.console.out(), "");
  EXPECT_EQ(hooks.calls, (Calls{"stats 1", "report 1"}));
}

TEST_F(VelcalcTest, ASourceThatSpoilsTheSolutionIsWithdrawn) {
  w.opts.MaxVh = 300.0F;
  const Drift d{-20.0F, 35.0F, 4.0F};
  for (int i = 0; i < 3; ++i) w.add_fitting(kSpread[i][0], kSpread[i][1], d);
  w.add(kSpread[3][0], kSpread[3][1], 3000.0F);
  w.add_fitting(kSpread[4][0], kSpread[4][1], d);
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(w.solutions.Count3D, 2);
  expect_solution(0, d, 1e-3F);
  expect_solution(1, d, 1e-3F);
}

TEST_F(VelcalcTest, AnIntervalWithoutSourcesIsReportedOnceAsBinMinusOne) {
  w.bins.BinCount = 3;
  run();
  EXPECT_EQ(hooks.calls, (Calls{"report -1"}));
  EXPECT_EQ(w.console.out(), "");
}

TEST_F(VelcalcTest, BinsWithoutSourcesAreSkippedAndTheFilterSolvesEachBinTwice) {
  w.bins.BinCount = 3;
  const Drift d{10.0F, 20.0F, 5.0F};
  for (int i = 0; i < 4; ++i) w.add_fitting(kSpread[i][0], kSpread[i][1], d, {1, 3});
  w.opts.OptionTable[options::kDopplerFilter] = 1.0F;
  w.opts.OptionTable[options::kDopplerBand] = 20.0F;
  w.opts.OptionTable[options::kScreenPlots] = 1.0F;
  w.opts.DisplayMode = 1;
  run();
  EXPECT_EQ(hooks.calls, (Calls{"stats 1", "drift 1", "stats 1", "plot 1", "report 1", "stats 3",
                                "drift 3", "stats 3", "plot 3", "report 3"}));
  // Every source agrees with the mean drift: all tested, all passed, all still chosen.
  EXPECT_EQ(w.filter.DopTested, 4);
  EXPECT_EQ(w.filter.DopPassed, 4);
  EXPECT_EQ(w.filter.DopPercent, 100);
  EXPECT_EQ(w.chosen.ChosenCount, 4);
  EXPECT_EQ(w.chosen.CurrentBin, 3);
}

// The solutions of each bin at its report: the last group statistics call of the bin.
std::vector<std::pair<int, BinSolutions>> reported_solutions(const RecordingHooks& hooks) {
  std::vector<std::pair<int, BinSolutions>> out;
  std::size_t snapshot = 0;
  int last_stats = 0;
  for (const std::string& call : hooks.calls) {
    if (call.starts_with("stats ")) last_stats = static_cast<int>(snapshot++);
    if (call.starts_with("report ")) {
      out.emplace_back(std::stoi(call.substr(7)),
                       hooks.snapshots[static_cast<std::size_t>(last_stats)]);
    }
  }
  return out;
}

void expect_same_solutions(const BinSolutions& a, const BinSolutions& b) {
  ASSERT_EQ(a.Count3D, b.Count3D);
  ASSERT_EQ(a.CountLos, b.CountLos);
  for (std::size_t i = 0; i < static_cast<std::size_t>(a.Count3D); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a.Vx[i], b.Vx[i]);
    EXPECT_EQ(a.Vy[i], b.Vy[i]);
    EXPECT_EQ(a.Vz[i], b.Vz[i]);
    EXPECT_EQ(a.FitRms[i], b.FitRms[i]);
    EXPECT_EQ(a.FitDet[i], b.FitDet[i]);
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(a.CountLos); ++i) {
    EXPECT_EQ(a.LosVel[i], b.LosVel[i]);
    EXPECT_EQ(a.LosRms[i], b.LosRms[i]);
  }
}

TEST(VelcalcBins, EachBinIsSolvedFromAllOfItsSourcesAsIfAlone) {
  // Two frequency bins of one sounding, each with its own drift, and a source on their common
  // limit in both, far off either drift (the Doppler filter's first mode takes it away from bin
  // 1, the second keeps only it). Each bin's solutions are those of its sources alone, so the
  // first bin's are what they always were and the second bin's are its own.
  const Drift d1{10.0F, 20.0F, 5.0F};
  const Drift d2{-30.0F, 5.0F, -2.0F};
  // Stores the sources of bin 1, bin 2 or both into `w`, in the same order.
  auto fill = [&](SolverWorld& w, bool bin1, bool bin2) {
    w.bins.BinCount = 2;
    for (int i = 0; i < 6; ++i) {
      if (bin1) w.add_fitting(kSpread[i][0], kSpread[i][1], d1, {1});
      if (bin2) w.add_fitting(kSpread[i + 3][0], kSpread[i + 3][1], d2, {2});
    }
    if (bin1 && bin2) {
      w.add(5.0F, 90.0F, 150.0F, {1, 2});
    } else if (bin1) {
      w.add(5.0F, 90.0F, 150.0F, {1});
    } else {
      w.add(5.0F, 90.0F, 150.0F, {2});
    }
  };
  for (float filter : {0.0F, 1.0F, 2.0F}) {
    SCOPED_TRACE(filter);
    auto solve = [&](bool bin1, bool bin2) {
      SolverWorld w;
      fill(w, bin1, bin2);
      w.opts.OptionTable[options::kDopplerFilter] = filter;
      w.opts.OptionTable[options::kDopplerBand] = 20.0F;
      w.opts.Verr = 1000.0F;  // the stray source spoils no solution for good
      RecordingHooks hooks{w.solutions};
      std::int16_t tries = 0;
      SolverIo io = w.io();
      VELCALC(tries, io, hooks);
      return reported_solutions(hooks);
    };
    const auto both = solve(true, true);
    const auto first = solve(true, false);
    const auto second = solve(false, true);
    ASSERT_EQ(both.size(), 2U);
    ASSERT_EQ(first.size(), 1U);
    ASSERT_EQ(second.size(), 1U);
    EXPECT_EQ(both[0].first, 1);
    EXPECT_EQ(both[1].first, 2);
    // The second filter mode leaves the bins only the stray source: too few for a solution.
    if (filter != 2.0F) {
      EXPECT_GT(both[1].second.Count3D, 0);
    }
    {
      SCOPED_TRACE("bin 1");
      expect_same_solutions(both[0].second, first[0].second);
    }
    {
      SCOPED_TRACE("bin 2");
      expect_same_solutions(both[1].second, second[0].second);
    }
  }
}

TEST(ExcessLine, NamesTheRoutineTheExcessAndTheCapacity) {
  struct Case {
    const char* routine;
    int excess;
    const char* line;
  };
  const Case cases[] = {
      {"INDIVELOS", 1, " INDIVELOS --   1 Excess velocities. Limit =  2000"},
      {"INDIVEL3D", 1, " INDIVEL3D --   1 Excess velocities. Limit =  2000"},
      {"INDIVEL3D", 999, " INDIVEL3D -- 999 Excess velocities. Limit =  2000"},
      // Four digits fill the field; a fifth, or a fourth with a minus sign, gives asterisks.
      {"INDIVELOS", 9999, " INDIVELOS --9999 Excess velocities. Limit =  2000"},
      {"INDIVELOS", 10000, " INDIVELOS --**** Excess velocities. Limit =  2000"},
      {"INDIVEL3D", 12345, " INDIVEL3D --**** Excess velocities. Limit =  2000"},
      {"INDIVEL3D", -999, " INDIVEL3D ---999 Excess velocities. Limit =  2000"},
      {"INDIVEL3D", -1000, " INDIVEL3D --**** Excess velocities. Limit =  2000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.routine << " " << c.excess);
    EXPECT_EQ(excess_line(c.routine, c.excess), c.line);
  }
}

TEST(Volcheck, CandidatesReplacePositionsTwoThreeOneInTurn) {
  SolverWorld w;
  for (int i = 0; i < 4; ++i) w.add(0.0F, 0.0F, 1.0F);
  w.add(30.0F, 0.0F, 1.0F);
  w.add(30.0F, 90.0F, 1.0F);
  CHOOSE(1, w.store, w.chosen);
  VOLCHECK(w.opts, w.store, w.chosen, w.console);
  EXPECT_EQ(list_of(w.chosen), (std::vector<int>{6, 4, 5, 2, 3, 1}));
  EXPECT_EQ(w.console.out(), "");

  // No candidate spreads the triple: the list is emptied.
  SolverWorld flat;
  for (int i = 0; i < 3; ++i) flat.add(0.0F, 0.0F, 1.0F);
  flat.add(30.0F, 0.0F, 1.0F);
  CHOOSE(1, flat.store, flat.chosen);
  VOLCHECK(flat.opts, flat.store, flat.chosen, flat.console);
  EXPECT_EQ(flat.chosen.ChosenCount, 0);
  EXPECT_EQ(flat.console.out(), "  VOLCHECK -- Insufficient volume.  Skipping ...\n");

  // Fewer than three: emptied without a line.
  SolverWorld two;
  two.add(10.0F, 0.0F, 1.0F);
  two.add(10.0F, 90.0F, 1.0F);
  CHOOSE(1, two.store, two.chosen);
  VOLCHECK(two.opts, two.store, two.chosen, two.console);
  EXPECT_EQ(two.chosen.ChosenCount, 0);
  EXPECT_EQ(two.console.out(), "");
}

TEST(Volcheck, DirectionsCloseTogetherHaveTooLittleVolume) {
  // Three directions close together: 6 |det| below and above 0.03.
  struct Case {
    float zenith;
    bool spread;
  };
  const Case cases[] = {{2.0F, false}, {8.0F, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zenith);
    SolverWorld w;
    w.add(0.0F, 0.0F, 1.0F);
    w.add(c.zenith, 0.0F, 1.0F);
    w.add(c.zenith, 90.0F, 1.0F);
    CHOOSE(1, w.store, w.chosen);
    VOLCHECK(w.opts, w.store, w.chosen, w.console);
    EXPECT_EQ(w.chosen.ChosenCount, c.spread ? 3 : 0);
  }
}

TEST(Ind3dok, LimitsAndTheStopOfTheFirstSolution) {
  options::RunOptions opts;
  opts.MinSrc = 3;
  opts.MaxVh = 100.0F;
  opts.MaxVz = 20.0F;
  opts.Verr = 0.5F;
  struct Case {
    Vec3 vel;
    float rms;
    double det;
    int k;
    bool ok;
    bool stop;
  };
  const Case cases[] = {
      {{60.0F, 80.0F, 0.0F}, 0.0F, 1.0, 3, true, false},   // vh = 100 is allowed
      {{60.0F, 80.1F, 0.0F}, 0.0F, 1.0, 3, false, true},   // too fast, first solution
      {{60.0F, 80.1F, 0.0F}, 0.0F, 1.0, 4, false, false},  // too fast, later solution
      {{0.0F, 0.0F, -20.0F}, 0.0F, 1.0, 5, true, false},   // |vz| = 20 is allowed
      {{0.0F, 0.0F, -20.5F}, 0.0F, 1.0, 2, false, true},
      {{30.0F, 40.0F, 0.0F}, 25.0F, 1.0, 4, true, false},  // relative error 0.5
      {{30.0F, 40.0F, 0.0F}, 25.5F, 1.0, 4, false, false},
      {{0.0F, 0.0F, 0.0F}, 0.0F, 1.0, 4, false, false},       // no speed: relative error 100000
      {{30.0F, 40.0F, 0.0F}, 0.0F, 1.0E-10, 3, false, true},  // determinant not above 1.0E-10
      {{30.0F, 40.0F, 0.0F}, 0.0F, -2.0E-10, 3, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.vel[0] << " " << c.vel[1] << " " << c.vel[2] << " rms "
                                      << c.rms << " det " << c.det << " k " << c.k);
    bool stop = !c.stop;
    EXPECT_EQ(IND3DOK(c.vel, c.rms, c.det, stop, c.k, opts), c.ok);
    EXPECT_EQ(stop, c.stop);
  }
}

TEST(Rechoose, DropsTheFirstMinSrcSourcesAndCountsTheTry) {
  options::RunOptions opts;
  opts.MinSrc = 3;
  ChosenSources chosen;
  chosen.ChosenCount = 5;
  chosen.ChosenList = {11, 12, 13, 14, 15};
  std::int16_t tries = 0;
  bool stop = true;
  CHECKINDV(1, stop, tries, chosen, opts);
  EXPECT_EQ(tries, 1);
  EXPECT_EQ(list_of(chosen), (std::vector<int>{14, 15}));
  CHECKINDV(1, stop, tries, chosen, opts);
  EXPECT_EQ(tries, 2);
  EXPECT_EQ(chosen.ChosenCount, 0);

  // Past 10 tries the bin ends: no stop, empty list, no further try.
  chosen.ChosenCount = 5;
  tries = 11;
  stop = true;
  CHECKINDV(1, stop, tries, chosen, opts);
  EXPECT_FALSE(stop);
  EXPECT_EQ(tries, 11);
  EXPECT_EQ(chosen.ChosenCount, 0);
}

// Sources from a known drift over a spread of directions, their velocities quantised to the
// Doppler lines of the source extraction: fD = (N - 0.5) R for N > 0, (N + 0.5) R otherwise, and
// v = -(fD c) / (2 f).
TEST_F(VelcalcTest, RecoversAKnownDriftFromQuantisedDopplerLines) {
  const Drift d{35.0F, -48.0F, 6.0F};
  constexpr float kResolution = 0.05F;  // Hz
  constexpr float kFrequency = 5.0E6F;  // Hz
  constexpr float kLight = 2.99792458E8F;
  const float line_step = kResolution * kLight / (2.0F * kFrequency);  // about 1.5 m/s
  w.opts.Sort = 1;
  int count = 0;
  for (float zenith = 4.0F; zenith <= 40.0F; zenith += 6.0F) {
    for (float azimuth = 7.0F; azimuth < 360.0F; azimuth += 23.0F) {
      const auto amplitude = static_cast<std::int8_t>(20 + (count * 7) % 30);
      const int s = w.add(zenith, azimuth, 0.0F, {1}, amplitude);
      const float v = w.projected(s, d);
      // The Doppler line nearest to the true shift.
      const float fd_true = -(2.0F * kFrequency * v) / kLight;
      const float k = std::floor(fd_true / kResolution);
      const int n = fd_true >= 0.0F ? static_cast<int>(k) + 1 : static_cast<int>(k);
      const float fd = n > 0 ? (static_cast<float>(n) - 0.5F) * kResolution
                             : (static_cast<float>(n) + 0.5F) * kResolution;
      float& stored = w.store.LosVelocity[util::slot(s)];
      stored = -(fd * kLight) / (2.0F * kFrequency);
      ASSERT_NEAR(stored, v, line_step / 2.0F + 1e-3F);
      ++count;
    }
  }
  run();
  ASSERT_GT(w.solutions.Count3D, count / 2);
  // The fit over all kept sources is within half a Doppler line of the drift.
  const auto last = util::slot(w.solutions.Count3D);
  expect_solution(last, d, line_step / 2.0F);
  EXPECT_LT(w.solutions.FitRms[last], line_step);
  EXPECT_EQ(w.console.out(), "");
}

}  // namespace
}  // namespace qorv::solver
