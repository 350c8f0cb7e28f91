// The data file in chunks on worker threads: whatever the chunk sizes, so wherever the cuts fall
// (inside a group, at a type 2 or 3 header, at lines passed over, before the last record, inside a
// velocity interval), every file, console line and stop is that of the one-thread run.
#include "driver/chunked_pass.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "support/files.h"
#include "threaded_run.h"

namespace qorv::driver {
namespace {

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

// Chunk sizes: a cut at every record (inside every group and interval), at every interval end,
// and cuts now and then, inside intervals or only at their ends.
struct Cuts {
  std::size_t bytes;
  std::size_t limit;
};
const std::vector<Cuts> kCuts = {{0, 0}, {0, kNoLimit}, {2000, 2000}, {9000, kNoLimit}};

// Columns 67-69 of a header: its count of data lines.
constexpr std::size_t kCountColumn = 66;

// The groups of a sky-map text: each from its header line to the next.
std::vector<std::string> groups_of(const std::string& text) {
  std::vector<std::string> groups;
  std::size_t start = 0;
  for (std::size_t at = text.find("\n  1  5.1 "); at != std::string::npos;
       at = text.find("\n  1  5.1 ", at + 1)) {
    groups.push_back(text.substr(start, at + 1 - start));
    start = at + 1;
  }
  groups.push_back(text.substr(start));
  return groups;
}

// The station morning with every kind of line a cut may fall at or next to: lines passed over
// (blank, a group type 7 and a group type 3 header, a line of 5000 blanks), a type 2 header, a
// group that announces no data lines (its other data and block lines are then passed over as
// headers), CR LF line ends, and data lines without sources (the morning has them).
std::string awkward_morning() {
  std::vector<std::string> g = groups_of(test::read_file("day.sky"));
  EXPECT_GT(g.size(), 20U);
  const std::string digits = g[5].substr(9, 57);
  g[2] = "\n  7  5.1 " + digits + "  1 5   4  1\n  3  5.1 " + digits + "  0 5   4  3\n" + g[2];
  // A sounding without sources between two others: the time of the sixth a second later.
  std::string alone = "  2  5.1 " + digits + "  0 5   4 99\n";
  alone[19] = static_cast<char>(alone[19] == '9' ? '8' : alone[19] + 1);
  g[6] = alone + g[6];
  // The group keeps its first data line only, announcing none.
  g[8].replace(kCountColumn, 3, "  0");
  g[8] = g[8].substr(0, g[8].find("\n    2  ") + 1);
  for (int k = 10; k <= 12; ++k) {
    std::string crlf;
    for (char c : g[static_cast<std::size_t>(k)]) {
      crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    g[static_cast<std::size_t>(k)] = crlf;
  }
  g[14] = std::string(5000, ' ') + "\n" + g[14];
  std::string text;
  for (const std::string& group : g) text += group;
  return text;
}

class ChunkCuts : public ThreadedRun {
 protected:
  // The runs with chunks of every size of kCuts on three threads, each against `one`; the data
  // read from the file, and (one file) from a FIFO.
  void expect_every_cut_like(const RunResult& one, const std::vector<std::string>& settings,
                             const std::string& data) {
    constexpr int threads = 3;
    for (bool fifo : {false, true}) {
      if (fifo && !data_list_.empty()) continue;
      through_fifo_ = fifo;
      for (const Cuts& c : kCuts) {
        SCOPED_TRACE("chunk " + std::to_string(c.bytes) + ", limit " + std::to_string(c.limit) +
                     (fifo ? ", fifo" : ""));
        chunk_bytes_ = c.bytes;
        chunk_limit_ = c.limit;
        expect_same(one, run(threads, settings, nullptr, data));
      }
    }
    through_fifo_ = false;
  }
};

TEST_F(ChunkCuts, EveryCutGivesTheOneThreadRun) {
  test::write_file("awkward.sky", awkward_morning());
  struct Case {
    const char* name;
    std::vector<std::string> settings;
  };
  const std::vector<Case> kCases = {
      // The zenith widths follow the records (one bin, zenith limit 0).
      {"dvl lines, intervals by sounding", {}},
      {"listing of individual velocities, sectors, every subcase",
       {"*128<4>", "*130<1>", "*166<4>", "*134<1>"}},
      // The dump lists the bin table, widths included; one interval for the whole file.
      {"dump, one interval", {"*128<1>", "*134<9>", "*161<1>", "*162<40>"}},
      {"time grid, window from the ranges, subcase limit",
       {"*134<4>", "*120<5>", "*167<3>", "*168<40.2>", "*169<30>", "*135<700>"}},
      {"density graph, Doppler filter", {"*104<2>", "*106<1>", "*110<6>", "*161<2>", "*162<30>"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const RunResult one = run(1, c.settings, nullptr, "awkward.sky");
    ASSERT_FALSE(one.stopped) << one.message;
    ASSERT_FALSE(one.dvl.empty() && one.prn.empty());
    expect_every_cut_like(one, c.settings, "awkward.sky");
  }
}

TEST_F(ChunkCuts, TheIonosphereWindowStepsOnInEveryChunkAsOnOneThread) {
  // Window mode 2: the bins' ranges follow hmF2 of FOHMF2.DAT, an ionogram every 75 s, some
  // without a sounding frequency; then the same with a line that cannot be read at 16:15.
  test::write_file("awkward.sky", awkward_morning());
  const std::filesystem::path cases = std::filesystem::path(QORV_SOURCE_DIR) / "tests/golden/cases";
  const std::vector<std::string> settings = {"*167<2>", "*168<12>", "*169<6>", "*134<2>"};
  for (const char* source : {"window-ionosphere", "window-ionosphere-bad-line"}) {
    SCOPED_TRACE(source);
    std::filesystem::copy_file(cases / source / "FOHMF2.DAT", "FOHMF2.DAT",
                               std::filesystem::copy_options::overwrite_existing);
    const RunResult one = run(1, settings, nullptr, "awkward.sky");
    if (std::string_view(source).ends_with("bad-line")) {
      // The stop comes where the window reaches the line, after the intervals before it.
      ASSERT_TRUE(one.stopped);
      EXPECT_EQ(one.message, "qorv: FOHMF2.DAT:97: cannot read the ionosphere line");
      EXPECT_NE(one.console.find("INDIVEL3D"), std::string::npos);
    } else {
      ASSERT_FALSE(one.stopped) << one.message;
      ASSERT_FALSE(one.dvl.empty());
    }
    expect_every_cut_like(one, settings, "awkward.sky");
  }
}

TEST_F(ChunkCuts, AFileOfOneRecord) {
  const std::vector<std::string> g = groups_of(test::read_file("day.sky"));
  // The first header, announcing one data line, and its first data line with its blocks.
  std::string one_record = g[0];
  one_record.replace(kCountColumn, 3, "  1");
  const std::size_t second = one_record.find("\n    2  ");
  ASSERT_NE(second, std::string::npos);
  test::write_file("one.sky", one_record.substr(0, second + 1));
  for (const std::vector<std::string>& settings :
       {std::vector<std::string>{}, std::vector<std::string>{"*134<1>"}}) {
    const RunResult one = run(1, settings, nullptr, "one.sky");
    // Its interval gives no velocity: table rows, and no DVL line.
    ASSERT_GT(test::text_lines(one.table).size(), 1U);
    EXPECT_EQ(one.dvl, "");
    expect_every_cut_like(one, settings, "one.sky");
  }
}

TEST_F(ChunkCuts, ABadLineStopsTheRunWhereTheOneThreadRunStops) {
  // A letter in the range of a data line, and in a block line (or the data line after it), each
  // deep in the file.
  std::string text = awkward_morning();
  const std::size_t data = text.find("  40.0  4.", text.size() / 3);
  ASSERT_NE(data, std::string::npos);
  std::string bad_data = text;
  bad_data[data + 16] = 'x';
  test::write_file("bad_data.sky", bad_data);
  const std::size_t block = text.find("\n   ", 2 * text.size() / 3);
  ASSERT_NE(block, std::string::npos);
  std::string bad_block = text;
  bad_block[block + 8] = '?';
  test::write_file("bad_block.sky", bad_block);
  for (const char* file : {"bad_data.sky", "bad_block.sky"}) {
    SCOPED_TRACE(file);
    const RunResult one = run(1, {}, nullptr, file);
    ASSERT_TRUE(one.stopped);
    EXPECT_EQ(one.status, static_cast<int>(util::ExitStatus::kInputConversion));
    EXPECT_EQ(one.dvl, "");  // a run that fails puts no report in place
    expect_every_cut_like(one, {}, file);
  }
}

TEST_F(ChunkCuts, SeveralFilesReadAsOneStream) {
  // The morning in three files, the first without a line end at its last line, an empty one among
  // them: the stream of their lines is the morning's.
  const std::string text = test::read_file("day.sky");
  const std::size_t a = text.find("\n  1  5.1 ", text.size() / 3);
  const std::size_t b = text.find("\n    3  ", 2 * text.size() / 3);
  test::write_file("part1.sky", text.substr(0, a));
  test::write_file("part2.sky", "");
  test::write_file("part3.sky", text.substr(a + 1, b + 1 - (a + 1)));
  test::write_file("part4.sky", text.substr(b + 1));
  const RunResult one = run(1, {}, nullptr, "day.sky");
  data_list_ = {"part1.sky", "part2.sky", "part3.sky", "part4.sky"};
  expect_every_cut_like(one, {}, "day.sky");
}

}  // namespace
}  // namespace qorv::driver
