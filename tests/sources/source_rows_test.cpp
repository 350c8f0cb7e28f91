// Every source of a record told with its status and derived values, by the steps that store them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "input/doppler_resolution.h"
#include "sources/source_store.h"
#include "support/capture_console.h"
#include "util/numeric.h"
#include "util/slot.h"

namespace qorv::sources {
namespace {

struct Told {
  SourceRow row;
  input::SourcePoint point;
};

class CollectSink final : public SourceSink {
 public:
  void source(const input::SkyMapRecord& /*record*/, const input::SourcePoint& point,
              const SourceRow& row) override {
    told.push_back({row, point});
  }
  std::vector<Told> told;
};

struct Src {
  float x1;
  float x2;
  int amplitude;
  int doppler;
  int error;
};

// Limits: CaseSNR 10, MinDop 2, MaxDop 60, SrcSNR 5, SrcErr 3, MinLobe 20; the image correction
// on; one bin out to a zenith of 10 degrees. The record: peak 30 dB over a reference of 0, an
// edge zenith of 30 degrees, 5 MHz, a standard program of 128 Doppler lines (half width 64).
struct Rows : testing::Test {
  options::RunOptions opts;
  test::CaptureConsole console;
  BinTable bins;
  std::unique_ptr<SourceStore> store = std::make_unique<SourceStore>();

  void SetUp() override {
    opts.CaseSNR = 10;
    opts.MinDop = 2;
    opts.MaxDop = 60;
    opts.SrcSNR = 5;
    opts.SrcErr = 3;
    opts.MinLobe = 20;
    opts.ImageCorrection = 1;
    opts.OptionTable[options::kBinLayout] = 1.0F;
    opts.OptionTable[options::kZenithLimit] = 10.0F;
    SETBOUNDS(bins, opts, console);
    console.clear();
  }

  static input::SkyMapRecord make_record(const std::vector<Src>& sources) {
    input::SkyMapRecord r;
    r.EdgeZenith = 30.0F;
    r.Frequency = 5.0E6F;
    r.Range = 300.0E3F;
    r.PeakAmplitude = 30;
    r.AmplitudeOffset = 7;
    r.HeaderDigits.set(44, 1);  // the image correction applies
    r.HeaderDigits.set(48, 7);  // 128 Doppler lines
    r.HeaderDigits.set(49, 2);  // 100 Hz
    std::size_t i = 0;
    for (const Src& s : sources) {
      input::SourcePoint& p = r.Points[i++];
      p.MapX1 = s.x1;
      p.MapX2 = s.x2;
      p.Amplitude = static_cast<std::int16_t>(s.amplitude);
      p.DopplerNumber = static_cast<std::int16_t>(s.doppler);
      p.Error = static_cast<std::int16_t>(s.error);
    }
    r.SourceTotal = static_cast<std::int16_t>(i);
    return r;
  }
};

// One source for each status a record's own steps give.
const std::vector<Src> kEveryStatus = {
    {0.0F, 2.0F, 28, 10, 1},    // the strongest echo: its image lies on line 10 - 64 = -54
    {0.0F, 2.0F, 20, 1, 1},     // below MinDop
    {0.0F, 2.0F, 20, 61, 1},    // beyond MaxDop
    {0.0F, 2.0F, 4, 5, 1},      // below SrcSNR (and 26 dB below the peak: the first reason counts)
    {0.0F, 2.0F, 20, 5, 4},     // above SrcErr
    {0.0F, 2.0F, 9, 5, 1},      // 21 dB below the peak
    {0.0F, 2.0F, 20, -52, 1},   // near the image, its neighbour line -51 occupied
    {-3.0F, 0.0F, 20, -51, 1},  // outside the image's five lines: stored
    {0.0F, 45.0F, 20, 5, 1},    // beyond the map's edge
    {0.0F, 15.0F, 20, 5, 1},    // zenith 22 degrees: in no bin
};

TEST_F(Rows, EverySourceIsToldWithTheFirstReasonItWasNotStored) {
  const SourceStatus expected[] = {
      SourceStatus::kStored,    SourceStatus::kDopplerMin, SourceStatus::kDopplerMax,
      SourceStatus::kAmplitude, SourceStatus::kError,      SourceStatus::kLobe,
      SourceStatus::kImage,     SourceStatus::kStored,     SourceStatus::kOffMap,
      SourceStatus::kNoBin,
  };
  input::SkyMapRecord r = make_record(kEveryStatus);
  std::int16_t half_width = 64;
  CollectSink sink;
  EXPECT_EQ(extract_sources(r, opts, half_width, bins, *store, console, &sink), 2);
  ASSERT_EQ(sink.told.size(), std::size(expected));
  for (std::size_t i = 0; i < sink.told.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "source " << i + 1);
    EXPECT_EQ(sink.told[i].row.index, static_cast<int>(i) + 1);
    EXPECT_EQ(status_name(sink.told[i].row.status), status_name(expected[i]));
  }
  EXPECT_EQ(store->SourceCount, 2);
}

// The same record through the steps without a sink and with one: the same store, bin counts,
// Doppler half width, rejected marks and console lines.
TEST_F(Rows, TellingChangesNothingTheStepsDo) {
  opts.OptionTable[options::kShowDopplerRes] = 1.0F;  // DOPRES writes its lines
  for (bool record_fails : {false, true}) {
    SCOPED_TRACE(record_fails ? "record fails CaseSNR" : "record passes");
    input::SkyMapRecord plain = make_record(kEveryStatus);
    if (record_fails) plain.ReferenceLevel = 25;
    input::SkyMapRecord told = plain;

    auto plain_store = std::make_unique<SourceStore>();
    BinTable plain_bins = bins;
    std::int16_t plain_half_width = 40;
    test::CaptureConsole plain_console;
    const int plain_taken = extract_sources(plain, opts, plain_half_width, plain_bins, *plain_store,
                                            plain_console, nullptr);

    std::int16_t told_half_width = 40;
    CollectSink sink;
    const int told_taken =
        extract_sources(told, opts, told_half_width, bins, *store, console, &sink);

    EXPECT_EQ(told_taken, plain_taken);
    EXPECT_EQ(told_half_width, plain_half_width);
    EXPECT_EQ(console.out(), plain_console.out());
    EXPECT_EQ(told.SourceTotal, plain.SourceTotal);
    for (std::size_t i = 0; i < kEveryStatus.size(); ++i) {
      EXPECT_EQ(told.Points[i].rejected, plain.Points[i].rejected) << "source " << i + 1;
    }
    EXPECT_EQ(bins.BinSources, plain_bins.BinSources);
    EXPECT_EQ(bins.BinZenithWidth, plain_bins.BinZenithWidth);
    ASSERT_EQ(store->SourceCount, plain_store->SourceCount);
    const auto n = static_cast<std::size_t>(store->SourceCount);
    EXPECT_TRUE(std::equal(store->Zenith10.begin(), store->Zenith10.begin() + n,
                           plain_store->Zenith10.begin()));
    EXPECT_TRUE(std::equal(store->Azimuth10.begin(), store->Azimuth10.begin() + n,
                           plain_store->Azimuth10.begin()));
    EXPECT_TRUE(std::equal(store->LosVelocity.begin(), store->LosVelocity.begin() + n,
                           plain_store->LosVelocity.begin()));
    EXPECT_TRUE(std::equal(store->BinList.begin(), store->BinList.begin() + n,
                           plain_store->BinList.begin()));
    EXPECT_EQ(sink.told.size(), kEveryStatus.size());
    store->SourceCount = 0;
    bins.BinSources.fill(0);
    console.clear();
  }
}

TEST_F(Rows, DerivedValuesAreTheStoresAndRejectedSourcesKeepThem) {
  input::SkyMapRecord r = make_record(kEveryStatus);
  std::int16_t half_width = 64;
  CollectSink sink;
  extract_sources(r, opts, half_width, bins, *store, console, &sink);

  input::SkyMapRecord copy = make_record(kEveryStatus);
  std::int16_t scratch = 0;
  const float resolution = input::DOPRES(copy, opts, scratch, console);
  ASSERT_GT(resolution, 0.0F);

  std::size_t slot = 0;
  for (const Told& t : sink.told) {
    SCOPED_TRACE(testing::Message() << "source " << t.row.index);
    const SourceRow& row = t.row;
    EXPECT_EQ(row.amplitude_db, t.point.Amplitude + 7);
    EXPECT_EQ(row.los_velocity_mps, los_velocity(t.point.DopplerNumber, resolution, 5.0E6F));
    if (row.status == SourceStatus::kOffMap) {
      EXPECT_FALSE(row.on_map);
      continue;
    }
    ASSERT_TRUE(row.on_map);
    float zenith = 0.0F;
    float azimuth = 0.0F;
    ASSERT_TRUE(source_direction(t.point.MapX1, t.point.MapX2, 30.0F, zenith, azimuth));
    EXPECT_EQ(row.zenith_deg, zenith);
    EXPECT_EQ(row.azimuth_deg, azimuth);
    if (row.status != SourceStatus::kStored) {
      EXPECT_EQ(row.bin_count, 0);
      continue;
    }
    // The store's values are the row's rounded to tenths.
    EXPECT_EQ(store->Zenith10[slot], util::IROUND(row.zenith_deg * 10.0F));
    EXPECT_EQ(store->Azimuth10[slot], util::IROUND(row.azimuth_deg * 10.0F));
    EXPECT_EQ(store->LosVelocity[slot], row.los_velocity_mps);
    EXPECT_EQ(store->Amplitude[slot], row.amplitude_db);
    EXPECT_EQ(row.bin_count, 1);
    EXPECT_EQ(row.bins, store->BinList[slot]);
    ++slot;
  }
  EXPECT_EQ(slot, 2U);
  // The stored source East of overhead: azimuth 90.
  EXPECT_FLOAT_EQ(sink.told[7].row.azimuth_deg, 90.0F);
}

TEST_F(Rows, ARecordBelowItsLimitTellsEverySourceWithItsVelocity) {
  input::SkyMapRecord r = make_record(kEveryStatus);
  r.ReferenceLevel = 21;  // 9 dB below the peak: under CaseSNR
  std::int16_t half_width = 40;
  CollectSink sink;
  EXPECT_EQ(extract_sources(r, opts, half_width, bins, *store, console, &sink), 0);
  EXPECT_EQ(r.SourceTotal, 0);  // as FILTER leaves it
  EXPECT_EQ(half_width, 40);    // the resolution taken for the rows only
  EXPECT_EQ(console.out(), "");
  EXPECT_EQ(store->SourceCount, 0);
  ASSERT_EQ(sink.told.size(), kEveryStatus.size());
  for (const Told& t : sink.told) {
    EXPECT_EQ(t.row.status, SourceStatus::kRecord);
    EXPECT_EQ(t.row.bin_count, 0);
  }
  EXPECT_NE(sink.told[0].row.los_velocity_mps, 0.0F);
  EXPECT_FALSE(sink.told[8].row.on_map);

  // A record without sources tells nothing.
  r = make_record({});
  sink.told.clear();
  extract_sources(r, opts, half_width, bins, *store, console, &sink);
  EXPECT_TRUE(sink.told.empty());
}

TEST_F(Rows, SourcesBeyondAFullStoreTakeTheLastPlace) {
  store->SourceCount = kMaxSources - 1;
  input::SkyMapRecord r = make_record({{0.0F, 2.0F, 28, 10, 1},
                                       {0.0F, 1.0F, 20, 8, 1},
                                       {0.0F, 15.0F, 20, 5, 1},
                                       {0.0F, 3.0F, 20, 9, 1}});
  std::int16_t half_width = 64;
  CollectSink sink;
  EXPECT_EQ(extract_sources(r, opts, half_width, bins, *store, console, &sink), 3);
  ASSERT_EQ(sink.told.size(), 4U);
  EXPECT_EQ(sink.told[0].row.status, SourceStatus::kStored);  // the 2000th
  EXPECT_EQ(sink.told[1].row.status, SourceStatus::kStoreFull);
  EXPECT_EQ(sink.told[2].row.status, SourceStatus::kNoBin);
  EXPECT_EQ(sink.told[3].row.status, SourceStatus::kStoreFull);
  EXPECT_EQ(sink.told[3].row.bin_count, 1);  // counted in its bin all the same
  EXPECT_EQ(store->SourceCount, kMaxSources);
  EXPECT_EQ(store->Zenith10[kMaxSources - 1], util::IROUND(sink.told[3].row.zenith_deg * 10.0F));
  EXPECT_EQ(bins.BinSources[0], 3);
}

}  // namespace
}  // namespace qorv::sources
