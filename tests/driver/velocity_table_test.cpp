// The velocity table of whole runs: one row per DVL line a list kind 6 run writes, in every report
// mode, field by field against the DVL lines of the reference cases, at one and several threads.
#include "report/velocity_table.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/files.h"
#include "threaded_run.h"
#include "util/run_stop.h"
#include "util/text_field.h"

namespace qorv::driver {
namespace {

namespace fs = std::filesystem;

const fs::path kCases = fs::path(QORV_SOURCE_DIR) / "tests/golden/cases";

float to_float(const std::string& text) {
  float value = 0.0F;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_TRUE(error == std::errc{} && end == text.data() + text.size()) << "'" << text << "'";
  return value;
}

class VelocityTableRun : public ThreadedRun {
 protected:
  // Runs the reference case `name` in the scratch folder with `extra` settings lines after its
  // own, the velocity table written to table_name_, at one thread, and checks that five threads
  // and the data through a FIFO leave the same.
  RunResult run(const std::string& name, const std::vector<std::string>& extra) {
    RunPlan plan = reference_case(name, extra);
    plan.table = table_name_;
    return run_every_way(plan);
  }

  std::string table_name_ = "table.csv";
};

// The rows of `table` with solutions hold the values of the DVL lines, in their order, field by
// field: each number read back and written in its DVL field gives that field's characters. A row
// without a solution has no DVL line and empty velocity, deviation and azimuth fields. Returns the
// number of rows without a solution.
std::size_t expect_rows_are_the_dvl_lines(const std::string& table, const std::string& dvl) {
  const std::vector<std::string> rows = test::text_lines(table);
  const std::vector<std::string> lines = test::text_lines(dvl);
  EXPECT_FALSE(rows.empty());
  if (rows.empty()) return 0;
  EXPECT_EQ(rows[0], report::kVelocityTableHeader);
  EXPECT_TRUE(table.ends_with("\r\n"));
  EXPECT_EQ(table.find('\n'), table.find("\r\n") + 1);
  std::size_t i = 0;  // the next DVL line
  std::size_t unsolved = 0;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    const std::vector<std::string> f = csv_fields(rows[r]);
    EXPECT_EQ(f.size(), 27U) << rows[r];
    if (f.size() != 27U) return unsolved;
    if (std::atoi(f[20].c_str()) == 0) {
      EXPECT_EQ(f[20], "0");
      for (std::size_t k : {5U, 6U, 7U, 8U, 9U, 10U, 11U, 12U, 13U, 14U, 21U, 22U}) {
        EXPECT_EQ(f[k], "") << "column " << k;
      }
      ++unsolved;
      continue;
    }
    EXPECT_LT(i, lines.size()) << "a row with solutions without its DVL line";
    if (i >= lines.size()) return unsolved;
    SCOPED_TRACE("DVL line " + std::to_string(i + 1));
    const std::string& line = lines[i++];
    std::string station = line.substr(11, 5);
    while (!station.empty() && station.back() == ' ') station.pop_back();
    EXPECT_EQ(f[0], station);
    // The station position as the DVL line holds it.
    EXPECT_EQ(util::format_fixed(static_cast<double>(to_float(f[1])), 5, 1), line.substr(17, 5));
    EXPECT_EQ(util::format_fixed(static_cast<double>(to_float(f[2])), 5, 1), line.substr(23, 5));
    // 2010/08/19 231 07:05:00 is 2010-08-19T07:05:00Z.
    const std::string d = line.substr(29, 23);
    EXPECT_EQ(f[3], d.substr(0, 4) + "-" + d.substr(5, 2) + "-" + d.substr(8, 2) + "T" +
                        d.substr(15, 8) + "Z");
    const int bin = std::atoi(f[4].c_str());
    EXPECT_GE(bin, 1);
    EXPECT_LE(bin, 25);
    for (std::size_t k = 0; k < 10; ++k) {
      EXPECT_EQ(util::format_fixed(static_cast<double>(to_float(f[5 + k])), 10, 2),
                line.substr(52 + 10 * k, 10))
          << "column " << k;
    }
    std::string coordinates = line.substr(153, 3);
    while (!coordinates.empty() && coordinates.back() == ' ') coordinates.pop_back();
    EXPECT_EQ(f[15], coordinates);
    EXPECT_EQ(util::format_int(std::atoll(f[16].c_str()), 6), line.substr(156, 6));
    EXPECT_EQ(util::format_int(std::atoll(f[17].c_str()), 6), line.substr(162, 6));
    EXPECT_EQ(util::format_fixed(static_cast<double>(to_float(f[18])), 7, 2), line.substr(168, 7));
    EXPECT_EQ(util::format_fixed(static_cast<double>(to_float(f[19])), 7, 2), line.substr(175, 7));
    const float mean = to_float(f[21]);
    EXPECT_GE(mean, 0.0F);
    EXPECT_LT(mean, 360.0F);
    EXPECT_GE(to_float(f[22]), 0.0F);
    // The interval's own span lies within the run's span so far.
    if (!f[23].empty()) {
      EXPECT_GE(to_float(f[23]), to_float(f[16]));
      EXPECT_LE(to_float(f[23]), to_float(f[24]));
      EXPECT_GE(to_float(f[25]), to_float(f[18]));
      EXPECT_LE(to_float(f[25]), to_float(f[26]));
      EXPECT_LE(to_float(f[26]), to_float(f[19]));
    }
  }
  EXPECT_EQ(i, lines.size()) << "DVL lines without their rows";
  return unsolved;
}

// Every reference case that analyses sky maps, with its own report settings.
const std::vector<std::string> kAnalysisCases = {
    "distributions", "graph-day-change", "graph-xyz",       "polar-list",
    "real-dvl",      "std-velocities",   "tqs-dump-filter", "window-sectors"};

// The same run with list kind 6 into DRIFT.DVL.
const std::vector<std::string> kListKind6 = {"*104<1>", "*128<6>", "*130<2>"};

TEST_F(VelocityTableRun, ListModeRowsAreTheDvlLinesOfTheReferenceCases) {
  for (const std::string& name : kAnalysisCases) {
    SCOPED_TRACE(name);
    const RunResult own = run(name, {});
    const RunResult kind6 = run(name, kListKind6);
    ASSERT_FALSE(kind6.dvl.empty());
    // The table changes nothing else: the case's own outputs are its expected ones.
    const fs::path expected = kCases / name / "expected";
    for (const auto& [file, bytes] :
         {std::pair<const char*, const std::string&>{"DRIFT.DVL", own.dvl}, {"PRN", own.prn}}) {
      if (fs::exists(expected / file)) {
        EXPECT_EQ(bytes, test::read_file(expected / file)) << file;
      }
    }
    if (fs::exists(expected / "DRIFT.DVL") && own.dvl.starts_with("DVL V2")) {
      EXPECT_EQ(kind6.dvl, own.dvl);
    }
    expect_rows_are_the_dvl_lines(kind6.table, kind6.dvl);
    // In list mode the rows do not depend on the list kind.
    const std::string& options = test::read_file(kCases / name / "setup.onl");
    if (options.find("*104 setting <2>") == std::string::npos) {
      EXPECT_EQ(own.table, kind6.table);
    }
  }
}

TEST_F(VelocityTableRun, GraphModeRowsAreTheDvlLinesOfTheSameIntervals) {
  // Graph mode on the intervals of the list mode run: the time grid (setting 120 in graph mode)
  // is what makes them differ, so these runs keep intervals of every sounding (mode 2).
  struct Case {
    const char* name;
    std::vector<std::string> graph;
  };
  const std::vector<Case> cases = {
      {"window-sectors", {"*104<2>", "*106<1>", "*110<1>", "*120<0>", "*134<2>"}},
      {"window-sectors", {"*104<2>", "*106<3>", "*110<6>", "*114<1>", "*120<0>", "*134<2>"}},
      {"graph-day-change", {"*120<0>", "*134<2>"}},
      {"graph-xyz", {"*120<0>", "*134<2>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult graph = run(c.name, c.graph);
    ASSERT_FALSE(graph.prn.empty());
    std::vector<std::string> list = c.graph;
    list.insert(list.end(), kListKind6.begin(), kListKind6.end());
    const RunResult kind6 = run(c.name, list);
    expect_rows_are_the_dvl_lines(graph.table, kind6.dvl);
    EXPECT_EQ(graph.table, kind6.table);
  }
}

TEST_F(VelocityTableRun, GraphModeOnATimeGridKeepsTheGridIntervals) {
  // With the time grid the intervals start on the grid: a row for every reported bin of them, in
  // their order, at the grid times.
  const RunResult graph = run("graph-xyz", {});
  const std::vector<std::string> rows = test::text_lines(graph.table);
  ASSERT_GT(rows.size(), 1U);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::string time = csv_fields(rows[i])[3];
    EXPECT_EQ(time.substr(time.size() - 3), "00Z") << rows[i];           // on whole minutes
    EXPECT_EQ(std::atoi(time.substr(14, 2).c_str()) % 5, 0) << rows[i];  // of the 5-minute grid
  }
}

TEST_F(VelocityTableRun, WorkerThreadsGiveTheSameRows) {
  for (const char* name : {"window-sectors", "graph-day-change", "tqs-dump-filter"}) {
    SCOPED_TRACE(name);
    const RunPlan plan = reference_case(name);
    const RunResult one = run_every_way(plan);
    for (int threads : {2, 5}) {
      SCOPED_TRACE(threads);
      const RunResult many = run_plan(threads, plan);
      EXPECT_EQ(many.table, one.table);
      EXPECT_EQ(many.dvl, one.dvl);
      EXPECT_EQ(many.prn, one.prn);
    }
  }
}

TEST_F(VelocityTableRun, ATableThatCannotBeMadeStopsTheRun) {
  table_name_ = "no/such/folder/table.csv";
  const RunResult r = run("real-dvl", {});
  EXPECT_TRUE(r.stopped) << "the run went on";
  EXPECT_EQ(r.status, static_cast<int>(util::ExitStatus::kWriteFailed));
  EXPECT_EQ(r.message, "qorv: cannot write 'no/such/folder/table.csv': No such file or directory");
}

}  // namespace
}  // namespace qorv::driver
