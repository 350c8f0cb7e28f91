// The source table of a run (--sources): a row for every source read, in file order, the same at
// any thread count; and the line that tells of intervals beyond the store's 2000 sources.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "driver/source_rows.h"
#include "input/sky_map.h"
#include "options/run_options.h"
#include "options/settings_file.h"
#include "sources/bins.h"
#include "sources/source_store.h"
#include "support/capture_console.h"
#include "support/files.h"
#include "threaded_run.h"
#include "util/numeric.h"
#include "util/text_file.h"

namespace qorv::driver {
namespace {

namespace fs = std::filesystem;

// The reference cases that analyse a data file: their folders.
std::vector<fs::path> reference_cases() {
  std::vector<fs::path> cases;
  for (const fs::directory_entry& e :
       fs::directory_iterator(fs::path(QORV_SOURCE_DIR) / "tests/golden/cases")) {
    // The cases that run to the end of their data.
    if (fs::exists(e.path() / "data.sky") && fs::exists(e.path() / "setup.onl") &&
        !fs::exists(e.path() / "status")) {
      cases.push_back(e.path());
    }
  }
  std::sort(cases.begin(), cases.end());
  return cases;
}

// The rows of a table, without the header row.
std::vector<std::vector<std::string>> table_rows(const std::string& table) {
  std::vector<std::vector<std::string>> rows;
  const std::vector<std::string> lines = test::text_lines(table);
  for (std::size_t i = 1; i < lines.size(); ++i) rows.push_back(csv_fields(lines[i]));
  return rows;
}

constexpr std::size_t kStatus = 13;

// Every source of the file, as the reader delivers the records (at most 256 a line).
long long sources_in(const std::string& path) {
  util::TextInFile file;
  EXPECT_TRUE(file.open(path)) << path;
  auto record = std::make_unique<input::SkyMapRecord>();
  input::ReaderState reader;
  input::RangeFreqSpan span;
  long long n = 0;
  for (std::int32_t status = 0;;) {
    input::READMAPDATA(file, *record, reader, span, status, false);
    if (status == -1) break;
    n += std::clamp<int>(record->SourceTotal, 0, input::kMaxPoints);
  }
  return n;
}

// A record's sources told and stored, for the comparison of the two.
class KeepRows final : public sources::SourceSink {
 public:
  void source(const input::SkyMapRecord& /*record*/, const input::SourcePoint& /*point*/,
              const sources::SourceRow& row) override {
    rows.push_back(row);
  }
  std::vector<sources::SourceRow> rows;
};

// Every stored source of every reference case: its row's direction, rounded to tenths, its
// velocity, amplitude and bins are what the store holds.
TEST(SourceRows, StoredRowsAreTheStoresValuesInEveryReferenceCase) {
  for (const fs::path& dir : reference_cases()) {
    SCOPED_TRACE(dir.filename().string());
    test::CaptureConsole console;
    options::RunOptions opts;
    options::INPUT((dir / "setup.onl").string(), opts, console);
    options::READINPUT(opts, console);
    options::derive_before_channel(opts, console);
    options::derive_after_channel(opts, console);
    sources::BinTable bins;
    sources::SETBOUNDS(bins, opts, console);

    util::TextInFile file;
    ASSERT_TRUE(file.open((dir / "data.sky").string()));
    auto record = std::make_unique<input::SkyMapRecord>();
    auto store = std::make_unique<sources::SourceStore>();
    input::ReaderState reader;
    input::RangeFreqSpan span;
    std::int16_t half_width = 0;
    long long stored = 0;
    for (std::int32_t status = 0;;) {
      input::READMAPDATA(file, *record, reader, span, status, false);
      if (status == -1) break;
      record->Frequency *= 1000.0F;
      record->Range *= 1000.0F;
      store->SourceCount = 0;
      const int total = std::clamp<int>(record->SourceTotal, 0, input::kMaxPoints);
      KeepRows sink;
      sources::extract_sources(*record, opts, half_width, bins, *store, console, &sink);
      ASSERT_EQ(sink.rows.size(), static_cast<std::size_t>(total));
      std::size_t slot = 0;
      for (const sources::SourceRow& row : sink.rows) {
        if (row.status != sources::SourceStatus::kStored) continue;
        ASSERT_LT(slot, static_cast<std::size_t>(store->SourceCount));
        EXPECT_EQ(util::IROUND(row.zenith_deg * 10.0F), store->Zenith10[slot]);
        EXPECT_EQ(util::IROUND(row.azimuth_deg * 10.0F), store->Azimuth10[slot]);
        EXPECT_EQ(row.los_velocity_mps, store->LosVelocity[slot]);
        EXPECT_EQ(row.amplitude_db, store->Amplitude[slot]);
        EXPECT_EQ(row.bins, store->BinList[slot]);
        ++slot;
      }
      EXPECT_EQ(slot, static_cast<std::size_t>(store->SourceCount));
      stored += store->SourceCount;
    }
    EXPECT_GT(stored, 0);
  }
}

// Every reference case run with its own settings: a row for every source read, a status for
// each, and the same table on one thread and on five in chunks, from the file and a FIFO.
TEST_F(ThreadedRun, EveryReferenceCaseTellsEverySourceReadAtAnyThreadCount) {
  for (const fs::path& dir : reference_cases()) {
    SCOPED_TRACE(dir.filename().string());
    fs::copy_file(dir / "data.sky", "case.sky", fs::copy_options::overwrite_existing);
    if (fs::exists(dir / "FOHMF2.DAT")) {
      fs::copy_file(dir / "FOHMF2.DAT", "FOHMF2.DAT", fs::copy_options::overwrite_existing);
    }
    const std::vector<std::string> settings = test::text_lines(test::read_file(dir / "setup.onl"));
    chunk_bytes_ = RunContext::kChunkBytes;
    const RunResult one = run(1, settings, nullptr, "case.sky", false);
    ASSERT_FALSE(one.stopped) << one.message;
    const auto rows = table_rows(one.sources);
    EXPECT_EQ(static_cast<long long>(rows.size()), sources_in("case.sky"));
    for (const auto& row : rows) {
      ASSERT_EQ(row.size(), 15U);
      EXPECT_NE(row[kStatus], "store_full");
      EXPECT_FALSE(row[kStatus].empty());
    }
    // Chunks cut at nearly every record, from the file and from a FIFO.
    chunk_bytes_ = 1;
    expect_same(one, run(5, settings, nullptr, "case.sky", false));
    through_fifo_ = true;
    expect_same(one, run(5, settings, nullptr, "case.sky", false));
    through_fifo_ = false;
  }
}

// A sounding with 2100 sources that pass every limit, on ten data lines, then one of 5.
std::string crowded_soundings() {
  auto header = [](const char* time, int lines) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "  1  5.1 %sFFFD782050000000500800460427099114207200088010%3d 5   4 16350\n",
                  time, lines);
    return std::string(text);
  };
  auto data_line = [](int index, double range, int n) {
    char text[100];
    std::snprintf(text, sizeof text, "   %2d  40.0  4.3000%6.1f 18  0 40%3d  7  7  0\n", index,
                  range, n);
    return std::string(text);
  };
  auto blocks = [](int n, int seed) {
    std::string out;
    for (int k = 0; k < n; k += 26) {
      const int m = std::min(26, n - k);
      std::string l1 = "   ", l2 = "   ", l3 = "   ", l4 = "   ", l5 = "   ";
      for (int j = 0; j < m; ++j) {
        const int s = seed + k + j;
        char f[16];
        std::snprintf(f, sizeof f, "%5.1f", static_cast<double>(s % 21 - 10) / 10.0);
        l1 += f;
        std::snprintf(f, sizeof f, "%5.1f", static_cast<double>(s % 17 - 8) / 10.0);
        l2 += f;
        std::snprintf(f, sizeof f, "%5d", 30 + s % 9);
        l3 += f;
        std::snprintf(f, sizeof f, "%5d", 1 + s % 3);
        l4 += f;
        std::snprintf(f, sizeof f, "%5d", s % 2);
        l5 += f;
      }
      out += l1 + "\n" + l2 + "\n" + l3 + "\n" + l4 + "\n" + l5 + "\n";
    }
    return out;
  };
  std::string text = header("24099160913", 10);
  for (int i = 1; i <= 10; ++i) text += data_line(i, 200.0 + i, 210) + blocks(210, i * 1000);
  text += header("24099161313", 1) + data_line(1, 220.0, 5) + blocks(5, 7);
  return text;
}

TEST_F(ThreadedRun, SourcesBeyondAFullStoreAreToldAndCounted) {
  test::write_file("crowded.sky", crowded_soundings());
  // An interval for every sounding; no image correction (every source passes).
  const std::vector<std::string> settings = {"*134<2>", "*152<0>"};
  const RunResult one = run(1, settings, nullptr, "crowded.sky");
  ASSERT_FALSE(one.stopped) << one.message;
  EXPECT_EQ(one.notes,
            "qorv: 1 interval had more than 2000 sources; 100 sources were dropped (see "
            "--sources)\n");
  const auto rows = table_rows(one.sources);
  ASSERT_EQ(rows.size(), 2105U);
  // The first 2000 are stored, the next 100 took the last place in turn, the next sounding's
  // five are stored.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string expected = i >= 2000 && i < 2100 ? "store_full" : "stored";
    ASSERT_EQ(rows[i][kStatus], expected) << "row " << i + 1;
  }
  // The interval that overflowed the store, cut into chunks: the rows of a chunk that continues
  // it learn how many sources the chunks before stored.
  for (std::size_t bytes : {std::size_t{1}, std::size_t{3000}, std::size_t{20000}}) {
    SCOPED_TRACE(bytes);
    chunk_bytes_ = bytes;
    chunk_limit_ = bytes;
    expect_same(one, run(3, settings, nullptr, "crowded.sky"));
  }
  through_fifo_ = true;
  expect_same(one, run(3, settings, nullptr, "crowded.sky"));
}

TEST(StoreLimitLine, CountsGroupedByThousands) {
  struct Case {
    std::int64_t intervals, dropped;
    const char* line;
  };
  const Case cases[] = {
      {14, 3210,
       "qorv: 14 intervals had more than 2000 sources; 3,210 sources were dropped (see --sources)"},
      {1, 1, "qorv: 1 interval had more than 2000 sources; 1 source was dropped (see --sources)"},
      {1234, 1234567,
       "qorv: 1,234 intervals had more than 2000 sources; 1,234,567 sources were dropped (see "
       "--sources)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(store_limit_line(StoreLimitTally{c.intervals, c.dropped}), c.line);
  }
  StoreLimitTally tally;
  for (std::int32_t taken : {2000, 2001, 0, 4000}) tally.interval(taken);
  EXPECT_EQ(tally.intervals, 2);
  EXPECT_EQ(tally.dropped, 2001);
}

}  // namespace
}  // namespace qorv::driver
