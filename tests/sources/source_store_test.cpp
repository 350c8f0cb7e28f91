// The source limits, the image correction and the storing of sources.
#include "sources/source_store.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "input/doppler_resolution.h"
#include "support/capture_console.h"
#include "util/slot.h"

namespace qorv::sources {
namespace {

// Cases fill these fields by position, so their order must stay x1, x2, amplitude, doppler, error,
// rejected. Trailing fields may be left out, and a source given as {} passes FILTER when only
// CaseSNR is set.
struct Src {
  float x1 = 0.0F;
  float x2 = 0.0F;
  int amplitude = 20;
  int doppler = 5;
  int error = 1;
  bool rejected = false;
};

// A record as the driver hands it over: frequency in Hz, range in metres.
input::SkyMapRecord make_record(std::initializer_list<Src> sources) {
  // Fills Points from the front in list order, so the n-th source of a case is the n-th entry of
  // the vector that rejections returns. The list must not be longer than kMaxPoints, as the index
  // is not checked here.
  input::SkyMapRecord r;
  r.EdgeZenith = 30.0F;
  r.Frequency = 5.0E6F;
  r.Range = 300.0E3F;
  // The peak is set apart from the listed sources. FILTER measures the lobe limit from this 30
  // even when the only source of the record is much weaker.
  r.PeakAmplitude = 30;
  r.ReferenceLevel = 0;
  int i = 0;
  for (const Src& s : sources) {
    input::SourcePoint& p = r.Points[static_cast<std::size_t>(i++)];
    p.MapX1 = s.x1;
    p.MapX2 = s.x2;
    p.Amplitude = static_cast<std::int16_t>(s.amplitude);
    p.DopplerNumber = static_cast<std::int16_t>(s.doppler);
    p.Error = static_cast<std::int16_t>(s.error);
    p.rejected = s.rejected;
  }
  // SourceTotal bounds what the steps look at; the points behind it keep their defaults.
  r.SourceTotal = static_cast<std::int16_t>(i);
  return r;
}

// Reads only the first SourceTotal points, so a record that FILTER has emptied gives an empty
// vector rather than a row of true.
std::vector<bool> rejections(const input::SkyMapRecord& r) {
  std::vector<bool> out;
  for (int i = 0; i < r.SourceTotal; ++i) {
    out.push_back(r.Points[static_cast<std::size_t>(i)].rejected);
  }
  return out;
}

// ---- FILTER ----

TEST(Filter, RecordNeedsItsPeakAboveTheReferenceByCaseSnr) {
  // The limit is inclusive: 20 - 8 = 12 meets CaseSNR 12 and both sources stay, while 20 - 9 = 11
  // misses it. A record that fails has its SourceTotal set to 0.
  options::RunOptions opts;
  opts.CaseSNR = 12;
  input::SkyMapRecord r = make_record({{}, {}});
  r.PeakAmplitude = 20;
  r.ReferenceLevel = 8;
  FILTER(r, opts, 64);
  EXPECT_EQ(r.SourceTotal, 2);
  EXPECT_EQ(rejections(r), (std::vector<bool>{false, false}));

  r.ReferenceLevel = 9;
  FILTER(r, opts, 64);
  EXPECT_EQ(r.SourceTotal, 0);
}

// With the peak at 30 and MinLobe 20, amplitude 10 lies 20 dB down and stays, while 9 lies 21 dB
// down and is rejected. The Doppler limits apply to the magnitude, so both signs are tried.
TEST(Filter, SourceLimitsAreInclusive) {
  options::RunOptions opts;
  opts.MinDop = 2;
  opts.MaxDop = 10;
  opts.SrcSNR = 5;
  opts.SrcErr = 4;
  opts.MinLobe = 20;
  struct Case {
    const char* what;
    Src source;
    bool rejected;
  };
  // The record's peak is 30.
  const Case cases[] = {
      {"inside", {0, 0, 20, 5, 1}, false},
      {"Doppler at MinDop", {0, 0, 20, 2, 1}, false},
      {"Doppler at -MinDop", {0, 0, 20, -2, 1}, false},
      {"Doppler below MinDop", {0, 0, 20, 1, 1}, true},
      {"Doppler 0", {0, 0, 20, 0, 1}, true},
      {"Doppler at MaxDop", {0, 0, 20, 10, 1}, false},
      {"Doppler at -MaxDop", {0, 0, 20, -10, 1}, false},
      {"Doppler beyond MaxDop", {0, 0, 20, -11, 1}, true},
      {"amplitude at SrcSNR", {0, 0, 10, 5, 1}, false},
      {"amplitude below SrcSNR", {0, 0, 4, 5, 1}, true},
      {"error at SrcErr", {0, 0, 20, 5, 4}, false},
      {"error above SrcErr", {0, 0, 20, 5, 5}, true},
      {"lobe at MinLobe", {0, 0, 10, 5, 1}, false},
      {"lobe beyond MinLobe", {0, 0, 9, 5, 1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh record for each case keeps a rejected mark from carrying over into the next one.
    input::SkyMapRecord r = make_record({c.source});
    FILTER(r, opts, 64);
    // A source that fails is only marked. It keeps its place and is still counted in SourceTotal.
    EXPECT_EQ(r.SourceTotal, 1);
    EXPECT_EQ(r.Points[0].rejected, c.rejected);
  }
}

TEST(Filter, NegativeMaxDopCountsBackFromTheSpectrumEdge) {
  options::RunOptions opts;
  opts.MaxDop = -3;
  input::SkyMapRecord r =
      make_record({{0, 0, 20, 61}, {0, 0, 20, -61}, {0, 0, 20, 62}, {0, 0, 20, -62}});
  FILTER(r, opts, 64);
  EXPECT_EQ(rejections(r), (std::vector<bool>{false, false, true, true}));
}

// ---- CORRECT ----

// Image correction on: header digit 44 set and ImageCorrection 1.
struct Correction {
  options::RunOptions opts;
  Correction() { opts.ImageCorrection = 1; }
  // Takes the record by value, because CORRECT writes its marks into the record and the const
  // cases must stay as they were. The defaults switch the correction on with 64 lines to each side
  // of zero.
  std::vector<bool> run(input::SkyMapRecord r, std::int16_t half_width = 64,
                        std::int16_t digit44 = 1) const {
    r.HeaderDigits.set(44, digit44);
    CORRECT(r, opts, half_width);
    return rejections(r);
  }
};

// The image lies one half width from the strongest echo, across zero: 10 - 64 = -54, or -10 + 64 =
// 54. Of the five lines centred on it, an occupied one is rejected if a line next to it is
// occupied too, unless all five are occupied. Line -51 can thus condemn -52 without being rejected
// itself.
TEST(Correct, RejectsNeighbouringSourcesAroundTheImageLine) {
  const Correction c;
  // The strongest echo on +10 has its image on -54.
  struct Case {
    const char* what;
    input::SkyMapRecord record;
    std::vector<bool> rejected;
  };
  const Case cases[] = {
      {"-56 and -55 occupied",
       make_record({{0, 0, 30, 10}, {0, 0, 10, -56}, {0, 0, 10, -55}}),
       {false, true, true}},
      {"-54 alone",
       make_record({{0, 0, 30, 10}, {0, 0, 10, -54}, {0, 0, 10, -56}}),
       {false, false, false}},
      {"all five occupied",
       make_record({{0, 0, 30, 10},
                    {0, 0, 10, -56},
                    {0, 0, 10, -55},
                    {0, 0, 10, -54},
                    {0, 0, 10, -53},
                    {0, 0, 10, -52}}),
       {false, false, false, false, false, false}},
      {"-52 with -51 outside the five",
       make_record({{0, 0, 30, 10}, {0, 0, 10, -52}, {0, 0, 10, -51}}),
       {false, true, false}},
      {"strongest below zero: image on +54",
       make_record({{0, 0, 30, -10}, {0, 0, 10, 53}, {0, 0, 10, 54}}),
       {false, true, true}},
      {"first of equal amplitudes wins",
       make_record({{0, 0, 30, 10}, {0, 0, 30, 20}, {0, 0, 10, -55}, {0, 0, 10, -54}}),
       {false, false, true, true}},
      {"nothing stronger than 0: image line 0",
       make_record({{0, 0, 0, 0}, {0, 0, -1, 1}}),
       {true, true}},
      {"a later source on the same line replaces the earlier one in the map",
       make_record({{0, 0, 30, 10}, {0, 0, 10, -55}, {0, 0, 10, -55}, {0, 0, 10, -56}}),
       {false, false, true, true}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(c.run(k.record), k.rejected);
  }
}

TEST(Correct, RejectedSourcesOccupyLinesButNeverWin) {
  const Correction c;
  // The rejected echo on +20 is the strongest but does not count, so the image stays on -54; the
  // rejected source on -55 still occupies its line and makes -56 one of a pair.
  input::SkyMapRecord r = make_record(
      {{0, 0, 30, 10}, {0, 0, 50, 20, 1, true}, {0, 0, 10, -56}, {0, 0, 10, -55, 1, true}});
  // Had the echo on +20 won, the image would be 20 - 64 = -44 and the third entry would stay
  // false. The marks set beforehand on the second and fourth sources are kept.
  EXPECT_EQ(c.run(r), (std::vector<bool>{false, true, true, true}));
}

TEST(Correct, RunsOnlyWhenTheSoundingAndTheSettingAskForIt) {
  // With both switches at 1 this record loses its second and third sources, so an unchanged result
  // shows that the correction did not run. An ImageCorrection of 2 does not count as on.
  const input::SkyMapRecord r = make_record({{0, 0, 30, 10}, {0, 0, 10, -56}, {0, 0, 10, -55}});
  const std::vector<bool> none{false, false, false};
  Correction c;
  EXPECT_EQ(c.run(r, 64, 0), none);
  c.opts.ImageCorrection = 0;
  EXPECT_EQ(c.run(r), none);
  c.opts.ImageCorrection = 2;
  EXPECT_EQ(c.run(r), none);
}

// The image lines follow from the half widths: 200 - 64 = 136, -1 + 128 = 127, 1 - 129 = -128 and
// 32767 - 32767 = 0. Doppler numbers off the map must be skipped before they serve as an index,
// and the arithmetic must hold at both ends of the 16-bit range.
TEST(Correct, DopplerNumbersOutsideTheMapAreLeftOut) {
  const Correction c;
  // Strongest echo on line 200: its image 136 lies outside the map, so nothing is rejected.
  EXPECT_EQ(
      c.run(make_record({{0, 0, 30, 200}, {0, 0, 10, 135}, {0, 0, 10, 136}, {0, 0, 10, 137}})),
      (std::vector<bool>{false, false, false, false}));
  // Image line 127: lines 125..129 are examined, 129 counts as empty.
  EXPECT_EQ(
      c.run(make_record({{0, 0, 30, -1}, {0, 0, 10, 127}, {0, 0, 10, 128}, {0, 0, 10, 129}}), 128),
      (std::vector<bool>{false, true, true, false}));
  // Image line -128 with a source far outside the map on the other side.
  EXPECT_EQ(
      c.run(make_record({{0, 0, 30, 1}, {0, 0, 10, -128}, {0, 0, 10, -127}, {0, 0, 10, -32768}}),
            129),
      (std::vector<bool>{false, true, true, false}));
  // Extreme Doppler numbers and half-widths.
  EXPECT_EQ(c.run(make_record({{0, 0, 30, 32767}, {0, 0, 10, -32768}}), 32767),
            (std::vector<bool>{false, false}));
}

// ---- SAVESOURCE ----

struct Storing : testing::Test {
  options::RunOptions opts;
  test::CaptureConsole console;
  BinTable bins;
  std::unique_ptr<SourceStore> store = std::make_unique<SourceStore>();

  // One bin out to the horizon, so a test that does not change the layout finds its stored sources
  // counted in BinSources[0].
  void SetUp() override { lay_out(1.0F, 90.0F); }
  // The bin limits are worked out from the options by SETBOUNDS, so changing the options alone
  // would leave the old bins in force.
  void lay_out(float layout, float zenith_limit) {
    opts.OptionTable[options::kBinLayout] = layout;
    opts.OptionTable[options::kZenithLimit] = zenith_limit;
    SETBOUNDS(bins, opts, console);
  }
  // Takes an entry number counted from 1, unlike the direct indexing of the store's arrays in the
  // tests. The copy ends with the 0 that closes the list; a list without a 0 is copied whole.
  std::vector<int> bin_list(int slot) const {
    std::vector<int> out;
    for (std::uint8_t b : store->BinList[util::slot(slot)]) {
      out.push_back(b);
      if (b == 0) break;
    }
    return out;
  }
};

// A map radius of 20 is rho 1, and the zenith is asin(sin(edge) x rho). For (-10, 0) at an edge of
// 30 degrees that is asin(0.5 x 0.5) = 14.48 degrees, stored as 145 tenths. Azimuth runs from
// North through East with X1 positive to the West, so West comes out as 270 and not -90.
TEST_F(Storing, DirectionOnTheSkyMap) {
  struct Case {
    float x1, x2, edge;
    int zenith10, azimuth10;
  };
  const Case cases[] = {
      {0.0F, 20.0F, 30.0F, 300, 0},      // North at the map's edge
      {-10.0F, 0.0F, 30.0F, 145, 900},   // East, asin(0.25)
      {10.0F, 0.0F, 30.0F, 145, 2700},   // West
      {0.0F, -20.0F, 90.0F, 900, 1800},  // South at the horizon
      {0.0F, 0.0F, 30.0F, 0, 0},         // overhead
      {-12.0F, 16.0F, 90.0F, 900, 369},  // rho 1 at a 90-degree edge; atan2(12, 16)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << ", " << c.x2 << ", edge " << c.edge);
    input::SkyMapRecord r = make_record({{c.x1, c.x2}});
    r.EdgeZenith = c.edge;
    // Sends each case to entry 0 again. The bin counts go on growing, but are not looked at here.
    store->SourceCount = 0;
    store_sources(r, opts, 0.2F, bins, *store);
    ASSERT_EQ(store->SourceCount, 1);
    EXPECT_EQ(store->Zenith10[0], c.zenith10);
    EXPECT_EQ(store->Azimuth10[0], c.azimuth10);
  }
  float zenith = 0.0F;
  float azimuth = 0.0F;
  // The function itself gives unrounded degrees; rounding to tenths happens only on storing.
  ASSERT_TRUE(source_direction(-10.0F, 0.0F, 30.0F, zenith, azimuth));
  EXPECT_GT(zenith, 14.4F);
  EXPECT_LT(zenith, 14.5F);
  EXPECT_FLOAT_EQ(azimuth, 90.0F);
}

TEST_F(Storing, SourceBeyondTheMapsEdgeIsNotStored) {
  // sin(90) x rho exceeds 1 from a map radius above 20.
  input::SkyMapRecord r = make_record({{0.0F, 20.5F}, {15.0F, 15.0F}, {0.0F, 20.0F}});
  r.EdgeZenith = 90.0F;
  // The first two have a rho of 1.025 and about 1.06 and are dropped. The third reaches exactly 1,
  // which still has an arcsine, and takes the first entry.
  store_sources(r, opts, 0.2F, bins, *store);
  ASSERT_EQ(store->SourceCount, 1);
  EXPECT_EQ(store->Zenith10[0], 900);
  EXPECT_EQ(bins.BinSources[0], 1);  // the dropped ones are not counted either
  float zenith = 0.0F;
  float azimuth = 0.0F;
  // The product is limited on both sides: sin(-90) x 1.05 = -1.05 is refused as well. At an edge
  // of 30 degrees, 0.5 x 39 / 20 = 0.975 still passes.
  EXPECT_FALSE(source_direction(0.0F, -21.0F, -90.0F, zenith, azimuth));
  // An edge of 30 degrees leaves room up to a map radius of 40.
  EXPECT_TRUE(source_direction(0.0F, 39.0F, 30.0F, zenith, azimuth));
}

TEST(LosVelocity, DopplerLinesStandForTheMiddleOfTheirCells) {
  struct Case {
    int doppler;
    float resolution, frequency, velocity;
  };
  const Case cases[] = {
      {1, 0.2F, 5.0E6F, -2.9979F},  {-1, 0.2F, 5.0E6F, 2.9979F},  {0, 0.2F, 5.0E6F, -2.9979F},
      {3, 0.2F, 5.0E6F, -14.9896F}, {-3, 0.2F, 5.0E6F, 14.9896F}, {1, 0.2F, 2.5E6F, -5.9958F},
      {10, 0.0F, 5.0E6F, 0.0F},     {10, 0.2F, 0.0F, 0.0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.doppler << " at " << c.frequency << " Hz");
    EXPECT_NEAR(los_velocity(static_cast<std::int16_t>(c.doppler), c.resolution, c.frequency),
                c.velocity, 1.0E-3F);
  }
  // c held in single precision: -(0.1 x 299792448) / 1.0E7.
  EXPECT_FLOAT_EQ(los_velocity(1, 0.2F, 5.0E6F), -2.99792448F);
}

// The rejected second source leaves no gap: the third takes entry 2, with amplitude 22 + 7 = 29.
// At 0.5 MHz the velocities are ten times those at 5 MHz. Bin limits include both ends, so a
// frequency on the shared limit is listed and counted in both bins.
TEST_F(Storing, StoresAmplitudeErrorVelocityAndBins) {
  lay_out(2.0F, 90.0F);
  input::SkyMapRecord r =
      make_record({{0, 0, 20, 1, 3}, {0, 0, 21, -1, 2, true}, {0, 0, 22, 3, 4}});
  r.Frequency = 0.5E6F;  // on the limit of bins 1 and 2
  r.AmplitudeOffset = 7;
  store_sources(r, opts, 0.2F, bins, *store);
  ASSERT_EQ(store->SourceCount, 2);
  EXPECT_EQ(store->Amplitude[0], 27);
  EXPECT_EQ(store->SourceError[0], 3);
  EXPECT_NEAR(store->LosVelocity[0], -29.979F, 1.0E-2F);
  EXPECT_TRUE(store->Usable[0]);
  EXPECT_EQ(bin_list(1), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(store->Amplitude[1], 29);
  EXPECT_EQ(store->SourceError[1], 4);
  EXPECT_NEAR(store->LosVelocity[1], -149.896F, 1.0E-1F);
  EXPECT_EQ(bin_list(2), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(bins.BinSources[0], 2);
  EXPECT_EQ(bins.BinSources[1], 2);

  // A source in no bin (12.6 MHz) is not stored.
  r.Frequency = 12.6E6F;
  store_sources(r, opts, 0.2F, bins, *store);
  EXPECT_EQ(store->SourceCount, 2);
}

// Values beyond -128..127 stop at the nearer end instead of wrapping; 100 + 50 = 150 would
// otherwise turn into -106. The offset is added first and the sum is then held, so -100 with an
// offset of 50 is stored as -50.
TEST_F(Storing, AmplitudeAndErrorAreHeldAtTheEndsOfTheirFields) {
  input::SkyMapRecord r = make_record(
      {{0, 0, 100, 1, 300}, {0, 0, -100, 1, -200}, {0, 0, 77, 1, 127}, {0, 0, -78, 1, -128}});
  r.AmplitudeOffset = 50;
  store_sources(r, opts, 0.2F, bins, *store);
  ASSERT_EQ(store->SourceCount, 4);
  EXPECT_EQ(store->Amplitude[0], 127);
  EXPECT_EQ(store->SourceError[0], 127);
  EXPECT_EQ(store->Amplitude[1], -50);
  EXPECT_EQ(store->SourceError[1], -128);
  EXPECT_EQ(store->Amplitude[2], 127);
  EXPECT_EQ(store->SourceError[2], 127);
  EXPECT_EQ(store->Amplitude[3], -28);
  EXPECT_EQ(store->SourceError[3], -128);

  // The store still holds four entries, so this source becomes the fifth: -100 - 50 = -150, held
  // at -128.
  r = make_record({{0, 0, -100, 1, 0}});
  r.AmplitudeOffset = -50;
  store_sources(r, opts, 0.2F, bins, *store);
  EXPECT_EQ(store->Amplitude[4], -128);
}

TEST_F(Storing, FullStoreOverwritesItsLastEntry) {
  // Eight records of 256 sources: 2048 accepted sources, amplitudes counting 1, 2, ... mod 100.
  int serial = 0;
  for (int rec = 0; rec < 8; ++rec) {
    input::SkyMapRecord r = make_record({});
    // The list given was empty, so the total is set by hand to bring every point into play. Their
    // default map position is overhead, which lies in the one bin.
    r.SourceTotal = input::kMaxPoints;
    for (input::SourcePoint& p : r.Points) {
      ++serial;
      // The serial number is split over two fields because neither can hold it whole: 2048 becomes
      // amplitude 48 and error 20.
      p.Amplitude = static_cast<std::int16_t>(serial % 100);
      p.Error = static_cast<std::int16_t>(serial / 100);
      p.DopplerNumber = 1;
    }
    store_sources(r, opts, 0.2F, bins, *store);
  }
  EXPECT_EQ(serial, 2048);
  EXPECT_EQ(store->SourceCount, 2000);
  // Once 2000 entries are taken, each further source goes to the last place. Entry 2000 is written
  // by sources 2000 to 2048 in turn, and the ones before it keep their values.
  EXPECT_EQ(store->Amplitude[1998], 1999 % 100);  // entry 1999 untouched
  EXPECT_EQ(store->SourceError[1998], 1999 / 100);
  EXPECT_EQ(store->Amplitude[1999], 2048 % 100);  // entry 2000: the last source
  EXPECT_EQ(store->SourceError[1999], 2048 / 100);
  EXPECT_EQ(bins.BinSources[0], 2048);  // every accepted source is counted in its bin
}

TEST_F(Storing, SaveSourceUsesTheRecordsDopplerResolution) {
  // Standard program: L 0, N 7, repetition code 2.
  input::SkyMapRecord r = make_record({{0, 0, 20, 2, 1}, {0, 0, 20, -4, 1}});
  r.HeaderDigits.set(48, 7);
  r.HeaderDigits.set(49, 2);
  // DOPRES gets its own copy and the same starting half width of 5, so neither call can influence
  // the other. Same inputs through the same functions allow an exact comparison of the velocities.
  input::SkyMapRecord copy = r;
  test::CaptureConsole dopres_console;
  std::int16_t expected_half_width = 5;
  const float resolution = input::DOPRES(copy, opts, expected_half_width, dopres_console);

  std::int16_t half_width = 5;
  SAVESOURCE(r, opts, half_width, bins, *store, console);
  EXPECT_EQ(half_width, expected_half_width);
  ASSERT_EQ(store->SourceCount, 2);
  EXPECT_EQ(store->LosVelocity[0], los_velocity(2, resolution, 5.0E6F));
  EXPECT_EQ(store->LosVelocity[1], los_velocity(-4, resolution, 5.0E6F));
}

// A total of zero or below counts as no sources. The caller's half width must then keep its value,
// here 5, as a record without sources does not set it.
TEST_F(Storing, RecordWithoutSourcesStoresNothing) {
  input::SkyMapRecord r = make_record({{0, 0, 20, 2, 1}});
  r.SourceTotal = 0;
  std::int16_t half_width = 5;
  SAVESOURCE(r, opts, half_width, bins, *store, console);
  EXPECT_EQ(store->SourceCount, 0);
  EXPECT_EQ(half_width, 5);
  r.SourceTotal = -3;
  SAVESOURCE(r, opts, half_width, bins, *store, console);
  EXPECT_EQ(store->SourceCount, 0);
}

TEST(Isgn, SignOfAShortInteger) {
  EXPECT_EQ(ISGN(0), 0);
  EXPECT_EQ(ISGN(5), 1);
  EXPECT_EQ(ISGN(-5), -1);
  EXPECT_EQ(ISGN(32767), 1);
  // -32768 has no positive counterpart in 16 bits, so the sign must not depend on negating the
  // value in that width.
  EXPECT_EQ(ISGN(-32768), -1);
}

}  // namespace
}  // namespace qorv::sources
