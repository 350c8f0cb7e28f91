// Records read ahead on a thread: the caller's record, reader state, span and status after every
// call are those READMAPDATA in its place gives, with the caller changing the record in between.
#include "input/record_prefetch.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "input_files.h"
#include "util/run_stop.h"

namespace qorv::input {
namespace {

// What the caller holds after one call.
struct Seen {
  std::int32_t status = 0;
  std::string stop;  // the message of a stop
  ReaderState state;
  RangeFreqSpan span;
  std::unique_ptr<SkyMapRecord> record = std::make_unique<SkyMapRecord>();
};

// The driver's changes between two reads: units converted, some sources rejected, now and then
// the whole record dropped.
void change_like_the_driver(SkyMapRecord& r, int n) {
  r.Range *= 1000.0F;
  r.Frequency *= 1000.0F;
  for (int i = 0; i < r.SourceTotal && i < kMaxPoints; i += 3) {
    r.Points[static_cast<std::size_t>(i)].rejected = true;
  }
  if (n % 5 == 0) r.SourceTotal = 0;
}

// Every call of a whole pass over `path`: the first record read directly (as the driver reads it
// before the loop), the rest directly or through the prefetch.
std::vector<Seen> pass(const std::string& path, bool read_ahead, int limit = 100000) {
  util::TextInFile file;
  EXPECT_TRUE(file.open(path));
  auto record = std::make_unique<SkyMapRecord>();
  ReaderState state;
  RangeFreqSpan span;
  std::int32_t status = 0;
  std::vector<Seen> seen;
  std::optional<RecordPrefetch> prefetch;
  for (int n = 0; n < limit; ++n) {
    Seen s;
    try {
      if (n == 0 || !read_ahead) {
        READMAPDATA(file, *record, state, span, status, false);
      } else {
        if (!prefetch) prefetch.emplace(file, state, span);
        prefetch->next(*record, state, span, status);
      }
    } catch (const util::RunStop& stop) {
      s.stop = stop.message;
    }
    s.status = status;
    s.state.in_group = state.in_group;
    s.state.group_lines = state.group_lines;
    s.state.group_code = state.group_code;
    s.span = span;
    *s.record = *record;
    const bool last = !s.stop.empty() || status == -1;
    seen.push_back(std::move(s));
    if (last) break;
    change_like_the_driver(*record, n);
  }
  return seen;
}

void expect_same_calls(const std::vector<Seen>& direct, const std::vector<Seen>& ahead) {
  ASSERT_EQ(direct.size(), ahead.size());
  for (std::size_t n = 0; n < direct.size(); ++n) {
    SCOPED_TRACE("call " + std::to_string(n + 1));
    const Seen& a = direct[n];
    const Seen& b = ahead[n];
    ASSERT_EQ(a.stop, b.stop);
    ASSERT_EQ(a.status, b.status);
    EXPECT_EQ(a.state.in_group, b.state.in_group);
    EXPECT_EQ(a.state.group_lines, b.state.group_lines);
    EXPECT_EQ(a.state.group_code, b.state.group_code);
    EXPECT_EQ(a.span.LowRange, b.span.LowRange);
    EXPECT_EQ(a.span.HighRange, b.span.HighRange);
    EXPECT_EQ(a.span.LowFreq, b.span.LowFreq);
    EXPECT_EQ(a.span.HighFreq, b.span.HighFreq);
    if (!a.stop.empty()) continue;  // a stopped run reads nothing of the record
    const SkyMapRecord& x = *a.record;
    const SkyMapRecord& y = *b.record;
    ASSERT_EQ(x.HeaderDigits.slots, y.HeaderDigits.slots);
    EXPECT_EQ(x.GroupCode, y.GroupCode);
    EXPECT_EQ(x.LineIndex, y.LineIndex);
    EXPECT_EQ(x.EdgeZenith, y.EdgeZenith);
    EXPECT_EQ(x.Frequency, y.Frequency);
    EXPECT_EQ(x.Range, y.Range);
    EXPECT_EQ(x.AmplitudeOffset, y.AmplitudeOffset);
    EXPECT_EQ(x.ReferenceLevel, y.ReferenceLevel);
    EXPECT_EQ(x.PeakAmplitude, y.PeakAmplitude);
    ASSERT_EQ(x.SourceTotal, y.SourceTotal);
    // Up to the end of the data even the slots past the sources agree; at the end, the slots a
    // cut record left half written are past the (then 0) sources and never read.
    const int slots = a.status == 0 ? kMaxPoints : x.SourceTotal;
    for (int i = 0; i < slots; ++i) {
      const SourcePoint& p = x.Points[static_cast<std::size_t>(i)];
      const SourcePoint& q = y.Points[static_cast<std::size_t>(i)];
      ASSERT_TRUE(p.MapX1 == q.MapX1 && p.MapX2 == q.MapX2 && p.Amplitude == q.Amplitude &&
                  p.DopplerNumber == q.DopplerNumber && p.Error == q.Error &&
                  p.rejected == q.rejected)
          << "slot " << i;
    }
  }
}

TEST(RecordPrefetch, GivesWhatTheReaderGivesCallByCall) {
  const std::string groups = test::read_file(data_path("groups.sky"));
  const std::string station = test::read_file(data_path("KR835_2024099160913.SKY"));
  // Many more sources than a record holds, a header alone between groups, a cut last record.
  std::string crowded = station.substr(0, station.find('\n') + 1);
  crowded += "    1  40.0  4.3000 220.0 18  0 30300  7  7  0\n";
  for (int chunk = 0; chunk < 12; ++chunk) {
    for (int line = 0; line < 5; ++line) {
      std::string block = "   ";
      const int count = chunk < 11 ? 26 : 300 - 11 * 26;
      for (int j = 0; j < count; ++j) block += line < 2 ? " -1.5" : "    3";
      crowded += block + "\n";
    }
  }
  const std::string mixed = groups + station + groups.substr(0, groups.size() / 2);

  struct Case {
    const char* name;
    std::string text;
  };
  std::vector<Case> cases = {
      {"every group type", groups},
      {"station file", station},
      {"station file, second", test::read_file(data_path("KR835_2024099162113.SKY"))},
      {"300 sources on a line", crowded},
      {"groups, station, then a cut group", mixed},
  };
  // A letter in a data line and in a block line, far enough in that many records are read ahead.
  std::string bad_data = station;
  bad_data[bad_data.find("4.6000 232.0") + 8] = 'x';
  cases.push_back({"letter in a data line", bad_data});
  std::string bad_block = station;
  const std::size_t block = bad_block.find('\n', bad_block.find("4.6000 232.0")) + 1;
  bad_block[bad_block.find_first_of("0123456789", block)] = 'Q';
  cases.push_back({"letter in a block line", bad_block});
  // Random bytes between records.
  std::mt19937 rng(7);
  std::string noisy = station;
  for (int i = 0; i < 40; ++i) {
    noisy[rng() % noisy.size()] = static_cast<char>(rng() % 96 + 32);
  }
  cases.push_back({"noisy station file", noisy});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = test::write_scratch("prefetch-case.sky", c.text);
    const std::vector<Seen> direct = pass(path, false);
    ASSERT_GT(direct.size(), 1U);
    expect_same_calls(direct, pass(path, true));
  }
}

TEST(RecordPrefetch, ALineThatCannotBeConvertedStopsOnlyWhenReached) {
  std::string station = test::read_file(data_path("KR835_2024099160913.SKY"));
  station[station.find("4.6000 232.0") + 8] = 'x';
  const std::string path = test::write_scratch("prefetch-late-bad.sky", station);
  // A pass that ends ten records in (a subcase limit) never sees the bad line, though the
  // prefetch has read past it by then; the prefetch is dropped with records still waiting.
  const std::vector<Seen> ahead = pass(path, true, 10);
  ASSERT_EQ(ahead.size(), 10U);
  for (const Seen& s : ahead) EXPECT_TRUE(s.stop.empty());
}

TEST(RecordPrefetch, AfterTheEndEveryCallIsTheEndAgain) {
  const std::string path =
      test::write_scratch("prefetch-short.sky", test::read_file(data_path("groups.sky")));
  util::TextInFile file;
  ASSERT_TRUE(file.open(path));
  auto record = std::make_unique<SkyMapRecord>();
  ReaderState state;
  RangeFreqSpan span;
  std::int32_t status = 0;
  RecordPrefetch prefetch(file, state, span);
  int records = 0;
  while (records < 100) {
    prefetch.next(*record, state, span, status);
    if (status == -1) break;
    ++records;
  }
  EXPECT_GT(records, 2);
  EXPECT_DOUBLE_EQ(prefetch.fraction_read(), 1.0);
  for (int i = 0; i < 3; ++i) {
    record->SourceTotal = 5;
    prefetch.next(*record, state, span, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(record->SourceTotal, 0);
  }
}

}  // namespace
}  // namespace qorv::input
