// The velocity listings of list kinds 0 to 6 and the "DVL V2" line.
#include "report/listing.h"

#include <gtest/gtest.h>

#include <sstream>

#include "listing_fixture.h"
#include "options/settings_file.h"
#include "support/capture_console.h"
#include "util/console.h"
#include "util/run_stop.h"

namespace qorv::report {
namespace {

using testing::crlf_lines;
using testing::expect_golden;
using testing::ReportFile;
using testing::sample_records;

// One row of the golden test. The golden name serves twice: it names the report file the test
// writes and the stored file the bytes are compared with.
struct GoldenCase {
  std::int16_t list_kind;
  std::int16_t bin;
  const char* golden;
};

class ListingGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(ListingGolden, WritesTheListingByteForByte) {
  const GoldenCase& c = GetParam();
  auto r = sample_records();
  ReportState state;
  test::CaptureConsole console;
  ReportFile file(c.golden);
  LISTDATA(file.channel, c.bin, c.list_kind, state, r->view(), console);
  expect_golden(file.bytes(), c.golden);
  // Kind 5 also writes a heading to the console. The other kinds run here must leave the console
  // untouched, so the empty case is checked as well.
  if (c.list_kind == 5) {
    EXPECT_EQ(console.out(), "                 Time       Low      High    # BinsNIVEL\n");
  } else {
    EXPECT_EQ(console.out(), "");
  }
}

// Kind 1 is absent because its golden file holds the output of several calls;
// KindOneWritesTheStatisticsDump covers it.
INSTANTIATE_TEST_SUITE_P(ListKinds, ListingGolden,
                         ::testing::Values(GoldenCase{2, 2, "listing_kind2.golden"},
                                           GoldenCase{3, 2, "listing_kind3.golden"},
                                           GoldenCase{4, 2, "listing_kind4.golden"},
                                           GoldenCase{5, 2, "listing_kind5.golden"},
                                           GoldenCase{6, 2, "listing_kind6.golden"}),
                         [](const ::testing::TestParamInfo<GoldenCase>& param_info) {
                           // The suffix is built from the list kind alone, and GoogleTest needs
                           // unique names within a suite. A second row of the same kind, say for
                           // another bin, would need the bin in the name too.
                           return "Kind" + std::to_string(param_info.param.list_kind);
                         });

TEST(Listing, KindZeroAndBinsOutsideTheTableWriteNothing) {
  auto r = sample_records();
  ReportState state;
  test::CaptureConsole console;
  ReportFile file("nothing.txt");
  LISTDATA(file.channel, 2, 0, state, r->view(), console);
  // The values sit just outside the accepted bins, 0 and -2 on either side of -1 and 26 above the
  // table, plus the largest 16-bit value. All calls share one file and one console, so a single
  // stray byte from any of them fails the checks at the end.
  for (std::int16_t bin : std::initializer_list<std::int16_t>{0, -2, 26, 32767})
    for (std::int16_t kind : std::initializer_list<std::int16_t>{1, 2, 3, 4, 5, 6})
      LISTDATA(file.channel, bin, kind, state, r->view(), console);
  LISTDATA(file.channel, 2, 7, state, r->view(), console);
  EXPECT_EQ(file.bytes(), "");
  EXPECT_EQ(console.out(), "");
}

TEST(Listing, AnIntervalWithoutSourcesListsBinOneWithoutItsVelocities) {
  // Bin 1 keeps the statistics and class counts of an earlier interval, and the solutions are
  // those of the last bin solved: the listings keep their lines, with no count, velocity or DVL
  // line of another interval.
  auto r = sample_records();
  // Only the source counts are cleared. The statistics, histograms and solutions stay filled, so a
  // listing that read them without looking at the counts would show here.
  r->bins.BinSources = {};
  ReportState state;
  test::CaptureConsole console;
  // Bin -1 asks for the listing of an interval without sources. Each call opens its own report
  // file, so the lines of one kind never mix with those of the kind before.
  auto listed = [&](std::int16_t kind) {
    ReportFile file("no-sources.txt");
    LISTDATA(file.channel, -1, kind, state, r->view(), console);
    return crlf_lines(file.bytes());
  };
  EXPECT_EQ(listed(1), std::vector<std::string>{});
  EXPECT_EQ(listed(6), std::vector<std::string>{});
  for (std::int16_t kind : std::initializer_list<std::int16_t>{2, 3}) {
    const std::vector<std::string> lines = listed(kind);
    ASSERT_EQ(lines.size(), 1U);
    // The line keeps its full width: 110 columns, then the count right-aligned in the last six,
    // here a single 0.
    EXPECT_EQ(lines[0].size(), 116U);
    EXPECT_EQ(lines[0].substr(110), "     0");
  }
  EXPECT_EQ(listed(4), (std::vector<std::string>{
                           " 2010 231 07:05:00",
                           " 2010 231 07:06:00",
                           "   #          Vx        Vy        Vz       Err       Det",
                           "   #        Vlos       Err",
                       }));
  const std::vector<std::string> distributions = listed(5);
  ASSERT_FALSE(distributions.empty());
  EXPECT_TRUE(distributions[0].ends_with("    0")) << distributions[0];
}

TEST(Listing, TheDvlLineOnlyForABinWithAVelocityOfItsOwn) {
  auto r = sample_records();
  ReportState state;
  test::CaptureConsole console;
  ReportFile file("kind6.txt");
  // Bin 3 held no sources; bin 1 was solved without an accepted 3-D velocity.
  r->stats.Count3DByBin[0] = 0;
  for (std::int16_t bin : std::initializer_list<std::int16_t>{1, 3})
    LISTDATA(file.channel, bin, 6, state, r->view(), console);
  EXPECT_EQ(file.bytes(), "");
  // The coordinate label is kept up to date all the same.
  EXPECT_EQ(state.DvlCoordLabel, "Geo");
  // The predicate must agree with the listing: false for bin 1, which got no line above, and true
  // for bin 2, which still has both sources and a 3-D velocity.
  EXPECT_TRUE(bin_measured(2, r->view()));
  EXPECT_FALSE(bin_measured(1, r->view()));
  EXPECT_FALSE(bin_measured(-1, r->view()));
}

TEST(Listing, KindOneWritesTheStatisticsDump) {
  auto r = sample_records();
  ReportState state;
  test::CaptureConsole console;
  ReportFile file("kind1.txt");
  LISTDATA(file.channel, 1, 1, state, r->view(), console);
  LISTDATA(file.channel, 2, 1, state, r->view(), console);
  LISTDATA(file.channel, 3, 1, state, r->view(), console);  // no sources: nothing
  expect_golden(file.bytes(), "listing_kind1.golden");
}

TEST(Listing, IndividualVelocitiesOfABinWithoutVelocities) {
  auto r = sample_records();
  // The velocities themselves are left in the solutions; only their counts become 0. The rows must
  // therefore be bounded by the counts, while both headings are still written.
  r->solutions.Count3D = 0;
  r->solutions.CountLos = 0;
  ReportState state;
  test::CaptureConsole console;
  ReportFile file("kind4-empty.txt");
  LISTDATA(file.channel, 2, 4, state, r->view(), console);
  EXPECT_EQ(crlf_lines(file.bytes()),
            (std::vector<std::string>{
                " 2010 231 07:05:00",
                " 2010 231 07:06:00",
                "   #          Vx        Vy        Vz       Err       Det",
                "   #        Vlos       Err",
            }));
}

TEST(Listing, DistributionHistogramsBreakAfter65Counts) {
  auto r = sample_records();
  ReportState state;
  test::CaptureConsole console;
  ReportFile file("kind5.txt");
  LISTDATA(file.channel, 2, 5, state, r->view(), console);
  // The second call appends to the same file, which shows that no line position or count carries
  // over from the first.
  LISTDATA(file.channel, 2, 5, state, r->view(), console);
  std::vector<std::string> lines = crlf_lines(file.bytes());
  // Per call: Vx label + 3 lines (65 + 65 + 50), Vy + 1, Vz + 2 (65 + 1), Vh + 1 empty, Va + 1.
  ASSERT_EQ(lines.size(), 2U * 13U);
  // A full line is one blank and 65 counts of two columns, 1 + 65 x 2 = 131. The third line holds
  // the remaining 50 counts, 1 + 50 x 2 = 101.
  EXPECT_EQ(lines[1].size(), 131U);
  EXPECT_EQ(lines[1].substr(1, 2), " 5");
  EXPECT_EQ(lines[1].substr(129, 2), "12");
  EXPECT_EQ(lines[2].substr(1, 2), "**");  // class 66 holds 100
  EXPECT_EQ(lines[3].size(), 101U);
  EXPECT_EQ(lines[3].substr(99, 2), "99");
  EXPECT_EQ(lines[5].size(), 131U);
  EXPECT_EQ(lines[8], " 66");       // the 66th class alone on its line
  EXPECT_EQ(lines[10], "");         // no classes: an empty line
  EXPECT_EQ(lines[12], "  1 2**");  // 300 does not fit I2; the fourth count is not listed
  EXPECT_EQ(lines[13], lines[0]);
  // The heading goes to the console once per call.
  EXPECT_EQ(console.out(),
            "                 Time       Low      High    # BinsNIVEL\n"
            "                 Time       Low      High    # BinsNIVEL\n");
}

// ---- The DVL line ----

struct DateCase {
  // Year, day of the year and time of day in 17 characters. The expected text has 23, because the
  // year becomes a calendar date and the day and time follow it.
  const char* time_text;
  const char* date;
};

TEST(DvlDate, YearsMonthsAndDays) {
  // Day 231 of 2010 is 19 August, since January to July take 212 days. In the last row the
  // unreadable year counts as 0, which the every-fourth-year rule makes a leap year; those months
  // then take 213 days and the same day 231 becomes the 18th.
  const DateCase cases[] = {
      {"2010 231 07:05:00", "2010/08/19 231 07:05:00"},
      {"2012 060 00:00:00", "2012/02/29 060 00:00:00"},  // leap year
      {"2011 060 23:59:59", "2011/03/01 060 23:59:59"},
      {"2000 060 01:02:03", "2000/02/29 060 01:02:03"},  // every fourth year, no century rule
      {"2099 001 12:00:00", "1999/01/01 001 12:00:00"},  // two-digit years 50..99: last century
      {"2050 365 12:00:00", "1950/12/31 365 12:00:00"},
      {"2049 365 12:00:00", "2049/12/31 365 12:00:00"},
      {"2012 366 10:00:00", "2012/12/31 366 10:00:00"},
      {"2010 000 10:00:00", "2010/01/00 000 10:00:00"},  // day 0: January, day 00
      {"2011 366 10:00:00", "2011/01/01 366 10:00:00"},  // past the year's end
      {"2012 367 10:00:00", "2012/01/01 367 10:00:00"},
      {"2010 999 10:00:00", "2010/01/01 999 10:00:00"},
      {"2010 032 10:00:00", "2010/02/01 032 10:00:00"},
      {"2010 031 10:00:00", "2010/01/31 031 10:00:00"},
      {"                 ", "   0/01/00 000 00:00:00"},  // before any record: blanks read as 0
      {"20*0 231 07:05:00", "   0/08/18 231 07:05:00"},  // a digit above 9: that field is 0
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.time_text);
    EXPECT_EQ(dvl_date_text(c.time_text), c.date);
  }
}

TEST(DvlDate, LeapYearDoesNotCarryOverToTheNextConversion) {
  // The leap year has to come first. Day 59 is 28 February in either kind of year, so the last
  // check is the telling one: with a February of 29 days left over, day 60 of 2011 would come out
  // as 29 February.
  EXPECT_EQ(dvl_date_text("2012 061 00:00:00"), "2012/03/01 061 00:00:00");
  EXPECT_EQ(dvl_date_text("2011 059 00:00:00"), "2011/02/28 059 00:00:00");
  EXPECT_EQ(dvl_date_text("2011 060 00:00:00"), "2011/03/01 060 00:00:00");
}

TEST(DvlCoordLabel, CodesAndTheLabelKeptForUnknownCodes) {
  struct Step {
    float code;
    const char* label;
  };
  // The order of the steps is part of the test, because an unknown code expects the label of the
  // step before it. The -0.5 step shows that fractions are not rounded down: as -1 it would give
  // "Geo" instead of leaving "CGm".
  const Step steps[] = {
      {18.0F, "   "},  // unknown before any known code: three blanks
      {-4.0F, "   "}, {10.7F, "CGm"}, {18.0F, "CGm"}, {17.0F, "Geo"}, {-4.0F, "Geo"},
      {-2.0F, "Com"}, {-3.0F, "CGm"}, {-1.0F, "Geo"}, {5.9F, "Com"},  {9.0F, "CGm"},
      {-0.5F, "CGm"}, {3.0F, "Com"},  {27.0F, "Com"}, {8.0F, "Geo"},  {2.0F, "CGm"},
      {12.0F, "Com"}, {16.0F, "Geo"},
  };
  // The label is declared outside the loop and updated in place, so it carries from step to step.
  // Resetting it for each step would break the rows that expect a kept label.
  std::string label = "   ";
  for (const Step& s : steps) {
    SCOPED_TRACE(s.code);
    update_coord_label(s.code, label);
    EXPECT_EQ(label, s.label);
  }
}

// GoogleTest builds a new fixture for each test, so changes to the records end with the test.
// Within one test the state lives on between calls of line(), which the label tests rely on.
class DvlLine : public ::testing::Test {
 protected:
  std::string line(std::int16_t bin = 2) {
    ReportFile file("dvl.txt");
    LISTDATA(file.channel, bin, 6, state, r->view(), console);
    std::vector<std::string> lines = crlf_lines(file.bytes());
    // The ASSERT macros need a function returning void, so a wrong line count is recorded with
    // EXPECT and an empty string returned, which avoids calling front() on an empty vector.
    EXPECT_EQ(lines.size(), 1U);
    return lines.empty() ? std::string() : lines.front();
  }

  std::unique_ptr<testing::ReportRecords> r = sample_records();
  ReportState state;
  test::CaptureConsole console;
};

TEST_F(DvlLine, ColumnsOfTheLine) {
  std::string l = line();
  // This must stop the test on a mismatch, because the fixed positions below mean nothing in a
  // line of another length.
  ASSERT_EQ(l.size(), 182U);
  EXPECT_EQ(l.substr(0, 6), "DVL V2");
  EXPECT_EQ(l.substr(7, 3), "123");
  EXPECT_EQ(l.substr(11, 5), "TST01");
  EXPECT_EQ(l.substr(17, 5), " 50.0");
  EXPECT_EQ(l.substr(23, 5), " 14.6");
  EXPECT_EQ(l.substr(29, 23), "2010/08/19 231 07:05:00");
  // Median and deviation of Vx (quantity 4), Vy (5), Va (3), Vh (2), Vz (1) of bin 2.
  EXPECT_EQ(l.substr(52, 100),
            "    243.25    242.25    253.25    252.25    233.25    232.25    223.25    222.25"
            "   -213.25   -212.25");
  EXPECT_EQ(l.substr(152, 4), " Geo");
  EXPECT_EQ(l.substr(156), "   220   235   2.80   4.10");
}

TEST_F(DvlLine, SplitsIntoTheFieldsDownstreamReadersTake) {
  // Splitting on blanks works only while each value leaves a blank in front. The ten statistics
  // have no separator of their own, so a value filling its whole field would run into its
  // neighbour and lower the token count.
  std::istringstream in(line());
  std::vector<std::string> tokens;
  for (std::string t; in >> t;) tokens.push_back(t);
  EXPECT_EQ(tokens, (std::vector<std::string>{
                        "DVL",        "V2",     "123",      "TST01",  "50.0",   "14.6",
                        "2010/08/19", "231",    "07:05:00", "243.25", "242.25", "253.25",
                        "252.25",     "233.25", "232.25",   "223.25", "222.25", "-213.25",
                        "-212.25",    "Geo",    "220",      "235",    "2.80",   "4.10"}));
}

TEST_F(DvlLine, SpanBeforeAnyFrequencyLine) {
  // A fresh span has its lows above its highs, 1000 over 0 and 30.00 over 0.00. The line prints
  // these start values as they stand.
  r->span = {};
  EXPECT_EQ(line().substr(156), "  1000     0  30.00   0.00");
}

TEST_F(DvlLine, LabelKeptBetweenLinesAndBlankBeforeAnyKnownCode) {
  r->opts.OptionTable[options::kCoordinateCode] = 18.0F;
  EXPECT_EQ(line().substr(153, 3), "   ");
  r->opts.OptionTable[options::kCoordinateCode] = -2.0F;
  EXPECT_EQ(line().substr(153, 3), "Com");
  // An unknown code after a known one: "Com" has to come from the state, as the records no longer
  // hold a code for it.
  r->opts.OptionTable[options::kCoordinateCode] = -4.0F;
  EXPECT_EQ(line().substr(153, 3), "Com");
  EXPECT_EQ(state.DvlCoordLabel, "Com");
}

TEST_F(DvlLine, ValuesTooWideForTheirFieldsPrintAsAsterisks) {
  // The three digits are stored one by one, and 12 does not fit a single column, so only the
  // middle one turns into an asterisk.
  r->digits.set(42, 12);
  r->opts.OptionTable[options::kStationPosition1] = -100.0F;
  // The counterexample: 999.94 rounds to 999.9 and just fits five columns, while -100.0 above
  // needs six.
  r->opts.OptionTable[options::kStationPosition2] = 999.94F;
  // With two decimals, 10000000.00 and -1000000.00 both take 11 characters, one more than the
  // field. The line length checked below shows that asterisks fill exactly the field and shift
  // nothing.
  r->stat(2, 3, 4) = 10000000.0F;
  r->stat(2, 2, 1) = -1000000.0F;
  r->span.HighRange = 1.0e7F;
  r->span.HighFreq = 10000.0F;
  std::string l = line();
  ASSERT_EQ(l.size(), 182U);
  EXPECT_EQ(l.substr(7, 3), "1*3");
  EXPECT_EQ(l.substr(17, 5), "*****");
  EXPECT_EQ(l.substr(23, 5), "999.9");
  EXPECT_EQ(l.substr(52, 10), "**********");
  EXPECT_EQ(l.substr(142, 10), "**********");
  EXPECT_EQ(l.substr(162, 6), "******");
  EXPECT_EQ(l.substr(175, 7), "*******");
}

TEST_F(DvlLine, AZeroIsWrittenWithoutAMinusSign) {
  // A position written "-0" in the settings is -0.0; a statistic can come out as exactly -0.0.
  ASSERT_TRUE(options::apply_settings_line("*185 position <-0, -0>", r->opts, console));
  // Only an exact zero loses its sign. The deviation of -0.001 also rounds to zero but is a true
  // negative, so it still prints as -0.00.
  r->stat(2, 3, 4) = -0.0F;
  r->stat(2, 2, 4) = -0.001F;
  const std::string l = line();
  EXPECT_EQ(l.substr(17, 5), "  0.0");
  // If -0 were taken as negative, 360 would be added and the field would read 360.0.
  EXPECT_EQ(l.substr(23, 5), "  0.0");                  // -0 is no west longitude
  EXPECT_EQ(l.substr(52, 20), "      0.00     -0.00");  // median and deviation of Vx
}

TEST_F(DvlLine, StationPosition2IsWrittenAsAnEastLongitude) {
  // A west longitude (negative) has 360 added, so that the line keeps its 24 fields.
  struct Case {
    const char* entry;
    const char* written;
  } cases[] = {
      {"*186 <-105.3>", "254.7"}, {"*186 <-0.04>", "360.0"}, {"*186 <-180>", "180.0"},
      {"*186 <0>", "  0.0"},      {"*186 <126.3>", "126.3"}, {"*186 <359.9>", "359.9"},
  };
  // The entries go through the settings reader into the same records, each replacing the one
  // before. -105.3 becomes 254.7, and -0.04 becomes 359.96, which prints as 360.0 because the turn
  // is added before the rounding.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    ASSERT_TRUE(options::apply_settings_line(c.entry, r->opts, console));
    const std::string l = line();
    EXPECT_EQ(l.substr(23, 5), c.written);
    std::istringstream in(l);
    int fields = 0;
    for (std::string t; in >> t;) ++fields;
    EXPECT_EQ(fields, 24);
  }
  EXPECT_FLOAT_EQ(east_longitude(-105.3F), 254.7F);
  EXPECT_FLOAT_EQ(east_longitude(-400.0F), -40.0F);  // only one turn is added
}

TEST_F(DvlLine, StationCodeStandsLeftAligned) {
  r->ids.StationCode = "AB";
  EXPECT_EQ(line().substr(11, 5), "AB   ");
}

TEST_F(DvlLine, DateFromTheIntervalStart) {
  // The two times lie on either side of midnight. Day 60 of 2012 is 29 February and day 61 is 1
  // March, so taking the wrong one changes the date and not just the clock time.
  r->times.IntervalStartText = util::time_field("2012 060 23:55:00");
  r->times.RecordTimeText = util::time_field("2012 061 00:01:00");
  EXPECT_EQ(line().substr(29, 23), "2012/02/29 060 23:55:00");
}

TEST(ListingWrites, AFailedWriteStopsTheRunWithStatusSix) {
  auto r = sample_records();
  ReportState state;
  test::CaptureConsole console;
  util::TextOutFile full;
  // On Linux this device opens normally, but writes to it fail as if the disk were full, so the
  // error can appear only once data leaves the buffer.
  ASSERT_TRUE(full.open("/dev/full"));
  try {
    // The lines wait in the file's buffer until it is full or flushed.
    for (int i = 0; i < 1000; ++i) LISTDATA(full, 2, 6, state, r->view(), console);
    // The stop may come from a write inside the loop or from this flush, depending on the buffer
    // size; the try block covers both.
    full.flush();
    ADD_FAILURE() << "no stop";
  } catch (const util::RunStop& stop) {
    EXPECT_EQ(stop.status, util::ExitStatus::kWriteFailed);
    EXPECT_EQ(stop.message, "qorv: cannot write '/dev/full': No space left on device");
  }
  // The file is declared outside the try block so that it can still be examined here: a failed
  // write must also leave it closed.
  EXPECT_FALSE(full.is_open());
}

}  // namespace
}  // namespace qorv::report
