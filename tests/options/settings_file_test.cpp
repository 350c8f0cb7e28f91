// The settings file reader: entry syntax, numeric and text values, faulty lines.
#include "options/settings_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <vector>

#include "support/capture_console.h"
#include "support/scratch_dir.h"
#include "util/run_stop.h"

namespace qorv::options {
namespace {

struct Reader {
  RunOptions opts;
  test::CaptureConsole console;
  bool apply(std::string_view line) { return apply_settings_line(line, opts, console); }
  float at(int code) const { return opts.option(code); }
};

TEST(SettingsFile, NumericEntries) {
  Reader r;
  EXPECT_TRUE(r.apply("*101<1>"));
  EXPECT_FLOAT_EQ(r.at(101), 1.0F);
  EXPECT_TRUE(r.apply("*168 window < 50, 60> km"));
  EXPECT_FLOAT_EQ(r.at(168), 50.0F);
  EXPECT_FLOAT_EQ(r.at(169), 60.0F);
  EXPECT_TRUE(r.apply("*138<-2.5>"));
  EXPECT_FLOAT_EQ(r.at(138), -2.5F);
  EXPECT_TRUE(r.apply("*137<2.-5>"));
  EXPECT_FLOAT_EQ(r.at(137), -2.5F);
  EXPECT_TRUE(r.apply("*136<2.12345>"));  // more than 4 decimals drop the fraction
  EXPECT_FLOAT_EQ(r.at(136), 2.0F);
  EXPECT_TRUE(r.apply("*135<1O>"));  // characters that are not digits are ignored
  EXPECT_FLOAT_EQ(r.at(135), 1.0F);
  EXPECT_TRUE(r.apply("*186<14.6>"));
  EXPECT_FLOAT_EQ(r.at(186), 14.6F);
  EXPECT_TRUE(r.apply("*140<>"));  // an empty value changes nothing
  EXPECT_FLOAT_EQ(r.at(140), 0.0F);
  EXPECT_EQ(r.console.out(), "");
}

TEST(SettingsFile, DigitStringFillsOneEntryPerDigit) {
  const char* const kLines[] = {
      "*044 start <10123153000>, 7",
      // A digit string ends the value: the fields after it in the brackets are not read either.
      "*044<10123153000,7>",
      // The k-th digit goes to entry code + k - 1 whichever field holds the string: over the
      // values the fields before it wrote.
      "*044<7, 10123153000>",
  };
  const float expected[] = {1, 0, 1, 2, 3, 1, 5, 3, 0, 0, 0};
  for (const char* line : kLines) {
    SCOPED_TRACE(line);
    Reader r;
    EXPECT_TRUE(r.apply(line));
    for (int i = 0; i < 11; ++i) EXPECT_FLOAT_EQ(r.at(44 + i), expected[i]) << i;
    EXPECT_FLOAT_EQ(r.at(55), 0.0F);
    EXPECT_EQ(r.console.out(), "");
  }
}

TEST(SettingsFile, ADigitStringInALaterFieldStartsAtTheEntryCode) {
  Reader r;
  EXPECT_TRUE(r.apply("*056<3, 4, 98765>"));
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(r.at(56 + i), static_cast<float>(9 - i)) << i;
  EXPECT_FLOAT_EQ(r.at(61), 0.0F);
  // A string in the third field of entry 196 ends at entry 200, inside the table.
  EXPECT_TRUE(r.apply("*196<1, 2, 12345>"));
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(r.at(196 + i), static_cast<float>(1 + i)) << i;
  EXPECT_EQ(r.console.out(), "");
  // One that runs past entry 200 is rejected as a whole.
  Reader s;
  EXPECT_FALSE(s.apply("*197<1, 12345>"));
  EXPECT_EQ(s.console.out(), "  ****INPUT FIELD ERROR AT CODE   197\n");
  EXPECT_FLOAT_EQ(s.at(197), 0.0F);
}

TEST(SettingsFile, NumberTakesTheFirstDigitsAndNoMoreThanThereAre) {
  const int digits[] = {4, 0, 7};
  EXPECT_EQ(NUMBER(digits, 3), 407);
  EXPECT_EQ(NUMBER(digits, 2), 40);
  EXPECT_EQ(NUMBER(digits, 0), 0);
  EXPECT_EQ(NUMBER(digits, 5), 407);
  EXPECT_EQ(NUMBER(std::span<const int>(), 3), 0);
}

TEST(SettingsFile, StationName) {
  Reader r;
  EXPECT_TRUE(r.apply("*390<ABC_DEF>"));
  EXPECT_EQ(std::string(r.opts.StationName.data(), 8), std::string("ABC\0DEF\0", 8));
  Reader s;
  EXPECT_TRUE(s.apply("*390<ABCDEFGHIJ>"));
  EXPECT_EQ(std::string(s.opts.StationName.data(), 8), "ABCDEFGJ");
  EXPECT_TRUE(s.apply("*301<12:00:00 >"));
  EXPECT_EQ(std::string(s.opts.StationName.data(), 8), "ABCDEFGJ");
}

TEST(SettingsFile, FaultyEntriesEndReadingWithTheErrorLine) {
  struct Case {
    const char* line;
    const char* out;
  };
  const Case kCases[] = {
      {"*101 Processing mode 1", "  ****INPUT FIELD ERROR AT CODE   101\n"},
      {"*101 <1", "  ****INPUT FIELD ERROR AT CODE   101\n"},
      {"*250<1>", "  ****INPUT FIELD ERROR AT CODE   250\n"},      // beyond entry 200
      {"*199<1,2,3>", "  ****INPUT FIELD ERROR AT CODE   199\n"},  // runs past entry 200
      {"*195<123456789>", "  ****INPUT FIELD ERROR AT CODE   195\n"},
      {"*100<1234567890123456789012345678901234567890>", "  ****INPUT FIELD ERROR AT CODE   100\n"},
      {"*100<1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1>",
       "  ****INPUT FIELD ERROR AT CODE   100\n"},  // 30 fields
      {"*000<1>", "  ****INPUT FIELD ERROR AT CODE     0\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    Reader r;
    EXPECT_FALSE(r.apply(c.line));
    EXPECT_EQ(r.console.out(), c.out);
    for (int code = 1; code <= kOptionEntries; ++code) ASSERT_EQ(r.at(code), 0.0F) << code;
  }
}

TEST(SettingsFile, CommentsAndOddCodes) {
  Reader r;
  EXPECT_TRUE(r.apply(" *101<1>"));
  EXPECT_TRUE(r.apply("#101<1>"));
  EXPECT_FLOAT_EQ(r.at(101), 0.0F);
  EXPECT_TRUE(r.apply("*0:1<5>"));  // columns 2-4 that are not digits give a meaningless code
  EXPECT_FLOAT_EQ(r.at(10 * (':' - 48) + 1), 5.0F);
  // "<" after column 78 is not seen.
  std::string late = "*101" + std::string(74, ' ') + "<1>";
  EXPECT_FALSE(r.apply(late));
}

TEST(SettingsFile, InputReadsTheFileUntilTheFirstFaultyLine) {
  const std::string path =
      test::write_scratch("settings.onl", "comment\r\n*101 mode <2>\r\n*104 <1\n*106 <3>\n");
  RunOptions opts;
  opts.OptionTable[20] = 7.0F;
  test::CaptureConsole console;
  INPUT(path, opts, console);
  EXPECT_FLOAT_EQ(opts.option(kProcessingMode), 2.0F);
  EXPECT_FLOAT_EQ(opts.option(kGraphKind), 0.0F);
  EXPECT_FLOAT_EQ(opts.option(20), 0.0F);  // entries 1 to 50 start at 0
  EXPECT_EQ(console.out(), "  ****INPUT FIELD ERROR AT CODE   104\n");
}

TEST(SettingsFile, MissingFileStopsTheRun) {
  RunOptions opts;
  test::CaptureConsole console;
  try {
    INPUT("/nonexistent/zuxsetup.onl", opts, console);
    FAIL() << "no stop";
  } catch (const util::RunStop& stop) {
    EXPECT_EQ(stop.status, util::ExitStatus::kSettingsFile);
    EXPECT_NE(stop.message.find("/nonexistent/zuxsetup.onl"), std::string::npos);
  }
}

TEST(SettingsFile, AFileWithoutEntriesStopsTheRun) {
  struct Case {
    const char* name;
    std::string text;
    bool stops;
    const char* console;
  } cases[] = {
      {"empty", "", true, ""},
      {"a sky map", "  1  5.1 05123143522000\n    1  40.0  2.8000 220.0\n", true, ""},
      // "*abc" is read as a text entry of code 5451; "*1" is a faulty entry of code -76.
      {"a code of letters and a short code", "*abc <1>\n*1\n", true,
       "  ****INPUT FIELD ERROR AT CODE   -76\n"},
      // An entry after a faulty line is not read, but the file is a settings file.
      {"an entry after a faulty line", "*1x0 <1\n*101 <2>\n", false,
       "  ****INPUT FIELD ERROR AT CODE   820\n"},
      {"one entry among comments", "comment\n*101 <2>\n", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = test::write_scratch("b.SKY", c.text);
    RunOptions opts;
    test::CaptureConsole console;
    bool stopped = false;
    try {
      INPUT(path, opts, console);
    } catch (const util::RunStop& stop) {
      stopped = true;
      EXPECT_EQ(stop.status, util::ExitStatus::kSettingsFile);
      EXPECT_EQ(stop.message, "qorv: '" + path +
                                  "' holds no settings entries (several data files need -s "
                                  "SETTINGS)");
    }
    EXPECT_EQ(stopped, c.stops);
    EXPECT_EQ(console.out(), c.console);
  }
  EXPECT_TRUE(is_entry_line("*000"));
  EXPECT_FALSE(is_entry_line(" *101 <1>"));
  EXPECT_FALSE(is_entry_line("*10"));
}

TEST(SettingsFile, GarbageNeverWritesOutsideTheTable) {
  std::mt19937 rng(42);
  for (int n = 0; n < 2000; ++n) {
    std::string line(static_cast<std::size_t>(rng() % 120), ' ');
    for (char& c : line) c = static_cast<char>(rng() % 256);
    if (n % 2 == 0 && !line.empty()) line[0] = '*';
    if (n % 3 == 0 && line.size() > 10) {
      line[5] = '<';
      line[line.size() - 1] = '>';
    }
    Reader r;
    r.apply(line);
  }
  Reader r;
  std::string huge = "*100<" + std::string(1 << 20, '9') + ">";
  EXPECT_FALSE(r.apply(huge));  // the line is cut at column 79: no ">" is found
}

}  // namespace
}  // namespace qorv::options

namespace qorv::options {
namespace {

// The settings template documents every code the program reads, and the program runs with it.
TEST(SettingsTemplate, HasAnEntryForEveryCodeReadAndReadsCleanly) {
  std::string path = std::string(QORV_SOURCE_DIR) + "/examples/zuxsetup.onl";
  std::ifstream f(path);
  ASSERT_TRUE(f) << path;
  std::set<int> codes;
  std::string line;
  while (std::getline(f, line)) {
    if (line.size() > 4 && line[0] == '*') codes.insert(std::stoi(line.substr(1, 3)));
  }
  for (int code : kOptionCodesRead) EXPECT_TRUE(codes.count(code)) << "code " << code;
  // Each code once, and every numeric one inside the table.
  std::vector<int> sorted(std::begin(kOptionCodesRead), std::end(kOptionCodesRead));
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  for (int code : kOptionCodesRead) {
    EXPECT_TRUE((code >= 1 && code <= kOptionEntries) || code == kStationName) << code;
  }

  RunOptions opts;
  test::CaptureConsole console;
  INPUT(path, opts, console);
  READINPUT(opts, console);
  derive_before_channel(opts, console);
  derive_after_channel(opts, console);
  EXPECT_EQ(console.out(), "");  // no faulty line, no menu error
  EXPECT_EQ(opts.ListKind, 6);
  EXPECT_TRUE(opts.DvlFile);
}

}  // namespace
}  // namespace qorv::options
