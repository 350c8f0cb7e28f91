// The Doppler resolution of the sounding programs: both decodings, the printed tables, errors.
#include "input/doppler_resolution.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "support/capture_console.h"
#include "util/slot.h"

namespace qorv::input {
namespace {

// The exact text DOPRES must leave on the console when the digits give no usable resolution. The
// failing cases below pair it with a return value of 0 and an unchanged half-width.
constexpr const char* kErrorLine = " ERROR in DOPRES setting = 0\n";

// Header digits are numbered from 1, so a key of 45 sets D45. A digit missing from the map keeps
// what a newly made SkyMapRecord holds, so a test must list each digit its result depends on.
std::unique_ptr<SkyMapRecord> record_with(const std::map<int, int>& digits) {
  auto r = std::make_unique<SkyMapRecord>();
  for (auto [n, v] : digits) r->HeaderDigits.set(n, static_cast<std::int16_t>(v));
  return r;
}

// A standard sounding program (system code 0): L = D45, Z = D46, T = D47, N = D48, R = D49.
std::unique_ptr<SkyMapRecord> standard(int L, int Z, int T, int N, int R) {
  return record_with({{45, L}, {46, Z}, {47, T}, {48, N}, {49, R}});
}

// The defaults leave the single-antenna mode and the override off, so that the resolution comes
// from the header digits. Options not set here keep their RunOptions defaults.
options::RunOptions options_with(float show, float single_antenna = 0.0F,
                                 float override_hz = 0.0F) {
  options::RunOptions opts;
  opts.OptionTable[options::kShowDopplerRes] = show;
  opts.OptionTable[options::kSingleAntenna] = single_antenna;
  opts.OptionTable[options::kDopplerResOverride] = override_hz;
  return opts;
}

// The expected resolution is written as numerator / (lines per case / pulse rate). For N 7, R 2
// and L 0, 128 lines x 2 antennas x 1 frequency x 2 heights = 512 lines, which take 5.12 s at 100
// Hz and give 0.1953 Hz. T 4 raises the numerator to 2. The half-width is half the Doppler lines
// of one channel: 128 / 2 = 64.
TEST(Dopres, StandardDecoding) {
  struct Case {
    const char* name;
    int L, Z, T, N, R;
    float resolution;  // 0: the error line
    int half_width;    // after the call, from 7 before it
  } cases[] = {
      {"L 0, N 7, R 2, T 0", 0, 0, 0, 7, 2, 1.0F / (512.0F / 100.0F), 64},
      {"T 4 and L 8 halve DOPPS", 8, 0, 4, 7, 2, 2.0F / (256.0F / 100.0F), 64},
      {"T 4 with L below 8 keeps DOPPS", 0, 0, 4, 7, 2, 2.0F / (512.0F / 100.0F), 64},
      {"Z of 8 or more is reduced", 0, 11, 0, 7, 2, 1.0F / (512.0F / 100.0F), 64},
      {"R 6 reduces to 2", 0, 0, 0, 7, 6, 1.0F / (512.0F / 100.0F), 64},
      {"R 0: 50 Hz", 0, 0, 0, 7, 0, 1.0F / (512.0F / 50.0F), 64},
      {"R 3: 200 Hz", 0, 0, 0, 7, 3, 1.0F / (512.0F / 200.0F), 64},
      {"R 11 reduces to 3", 0, 0, 0, 7, 11, 1.0F / (512.0F / 200.0F), 64},
      {"R 9 reduces to 1", 0, 0, 0, 7, 9, 0.0F, 7},
      {"R 12 reduces to 4", 0, 0, 0, 7, 12, 0.0F, 7},
      {"R 1", 0, 0, 0, 7, 1, 0.0F, 7},
      {"N 3: no Doppler lines", 0, 0, 0, 3, 2, 0.0F, 7},
      {"N 4: 32 lines over 2 heights", 0, 0, 0, 4, 2, 1.0F / (64.0F / 100.0F), 8},
      // L 3: 4 frequencies, 8 antennas, 2 heights = 64 channels.
      {"16384 lines per case fit", 3, 0, 0, 8, 3, 1.0F / (16384.0F / 200.0F), 128},
      {"32768 lines per case do not", 3, 0, 0, 9, 3, 0.0F, 7},
      {"far beyond 16 bits", 3, 0, 0, 15, 3, 0.0F, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = standard(c.L, c.Z, c.T, c.N, c.R);
    test::CaptureConsole console;
    // 7 is a half-width that no successful case produces, so finding it afterwards shows that a
    // failed call left the caller's value alone.
    std::int16_t half_width = 7;
    float res = DOPRES(*r, options_with(0.0F), half_width, console);
    EXPECT_FLOAT_EQ(res, c.resolution);
    EXPECT_EQ(half_width, c.half_width);
    // With the tables switched off, a successful call must print nothing at all, so the error line
    // is the one output possible here.
    EXPECT_EQ(console.out(), c.resolution == 0.0F ? kErrorLine : "");
  }
}

// Compares the layout to the character, blanks included, so a change of a column width or a title
// fails here even when the numbers are right.
TEST(Dopres, StandardTablePrinted) {
  test::CaptureConsole console;
  std::int16_t half_width = 0;
  auto r = standard(0, 0, 0, 7, 2);
  DOPRES(*r, options_with(1.0F), half_width, console);
  EXPECT_EQ(console.out(),
            "  L Z T N R T3 REP ANTS FREQS HITES DOPPS CHANS CASES DOPPS. INTEGRAT. DOPPLER\n"
            "               Hz                   /CHAN             /CASE  TIME sec. RES. Hz\n"
            "  0 0 0 7 2  0 100   2     1     2   128     4     4   512    5.1200   0.1953\n");
  console.clear();
  // Z 9 must be printed reduced, as 1. Here 128 lines x 2 antennas x 1 frequency x 1 height = 256
  // lines, 256 / 200 Hz = 1.28 s, and the doubled numerator gives 2 / 1.28 = 1.5625 Hz.
  r = standard(8, 9, 4, 7, 3);
  DOPRES(*r, options_with(1.0F), half_width, console);
  // Cuts out the last row: the search starts before the final line feed, so it finds the one that
  // ends the row above. The title lines are not compared a second time.
  EXPECT_EQ(console.out().substr(console.out().rfind('\n', console.out().size() - 2) + 1),
            "  8 1 4 7 3  1 200   2     1     1   128     2     8   256    1.2800   1.5625\n");
  // A value other than exactly 1 prints nothing.
  console.clear();
  DOPRES(*r, options_with(2.0F), half_width, console);
  EXPECT_EQ(console.out(), "");
}

// A TQS program (system code 163): X from D44, ANTS D45, N D48, R D49, frequencies from D31/D32 or
// D55, pulses D56, line time D46/D47.
struct Tqs {
  // The defaults form a valid program of 4 x 2 x 128 x 1 = 1024 lines at 200 Hz, and each case
  // changes just the digits it names. With D31 and D32 both 0 the frequency count comes from D55,
  // so a case that sets either of them no longer depends on d55.
  int d44 = 0, ants = 4, n = 7, r = 3, d31 = 0, d32 = 0, d46 = 0, d47 = 0, d55 = 2, pulses = 1;
  int d15 = 13;  // 163; 14 and 15 give 164 and 165
};

// D14 is fixed at 15, so D15 alone picks the system code: 10 x 15 + 13 = 163.
std::unique_ptr<SkyMapRecord> tqs(const Tqs& t) {
  return record_with({{14, 15},
                      {15, t.d15},
                      {44, t.d44},
                      {45, t.ants},
                      {48, t.n},
                      {49, t.r},
                      {31, t.d31},
                      {32, t.d32},
                      {46, t.d46},
                      {47, t.d47},
                      {55, t.d55},
                      {56, t.pulses}});
}

// Unlike the standard decoding, N 3 is valid here: 4 x 2 x 8 = 64 lines with a half-width of 4. A
// zero among the factors of the total must end in the error line instead of a division by zero.
TEST(Dopres, TqsDecoding) {
  struct Case {
    const char* name;
    Tqs program;
    float single_antenna;
    float resolution;
    int half_width;
  } cases[] = {
      // TOTAL = ANTS x nf x DOPPS x PULSES = 4 x 2 x 128 x 1 = 1024.
      {"R 3: 200 Hz", {}, 0.0F, 1.0F / (1024.0F / 200.0F), 64},
      {"D44 = 1 halves the rate: R 3 gives 100 Hz",
       {.d44 = 1},
       0.0F,
       1.0F / (1024.0F / 100.0F),
       64},
      {"D44 = 1, R 0: 25 Hz", {.d44 = 1, .r = 0}, 0.0F, 1.0F / (1024.0F / 25.0F), 64},
      {"code 164", {.d15 = 14}, 0.0F, 1.0F / (1024.0F / 200.0F), 64},
      {"code 165", {.d15 = 15}, 0.0F, 1.0F / (1024.0F / 200.0F), 64},
      {"single antenna", {}, 1.0F, 1.0F / (256.0F / 200.0F), 64},
      // v = 16 x 8 + 2 = 130: FREQS 126, one frequency counted.
      {"v 130", {.d31 = 2, .d32 = 8, .d46 = 1}, 0.0F, 1.0F / (512.0F / 200.0F), 64},
      // v = 5: five frequencies.
      {"v 5", {.d31 = 5, .d46 = 1}, 0.0F, 1.0F / (2560.0F / 200.0F), 64},
      {"N 3", {.n = 3}, 0.0F, 1.0F / (64.0F / 200.0F), 4},
      {"no pulses", {.pulses = 0}, 0.0F, 0.0F, 7},
      {"no antennas", {.ants = 0}, 0.0F, 0.0F, 7},
      {"no frequencies", {.d55 = 0}, 0.0F, 0.0F, 7},
      {"R 1", {.r = 1}, 0.0F, 0.0F, 7},
      {"R 12", {.r = 12}, 0.0F, 0.0F, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = tqs(c.program);
    test::CaptureConsole console;
    std::int16_t half_width = 7;
    // The single-antenna option replaces the antenna count by 1, which cuts the default total from
    // 1024 to 256 lines and makes the resolution four times coarser.
    float res = DOPRES(*r, options_with(0.0F, c.single_antenna), half_width, console);
    EXPECT_FLOAT_EQ(res, c.resolution);
    EXPECT_EQ(half_width, c.half_width);
    EXPECT_EQ(console.out(), c.resolution == 0.0F ? kErrorLine : "");
  }
}

// The warning compares the resolution in use with the programmed one, 100 / (line time x DOPPS),
// and comes before the table. D46 9 and D47 1 make a line time of 9 + 16 x 1 = 25, hence 100 / (25
// x 8) = 0.5 Hz. An override changes the returned and printed resolution but not the integration
// time, which stays 2.0000. An infinite value fills its eight-character field with asterisks.
TEST(Dopres, TqsTableAndWarningPrinted) {
  const std::string title = "  TQS-> X N R REP ANTS FREQS DOPPS PULSES INTEGRAT. DOPPLER\n";
  struct Case {
    const char* name;
    Tqs program;
    float override_hz;
    std::string out;
  } cases[] = {
      {"frequencies from D55: no programmed resolution",
       {.d44 = 1},
       0.0F,
       title + "        2 7 3 100   4     2   128  1024   10.2400   0.0977\n"},
      // Programmed: 100 / (3 x 128).
      {"v 130",
       {.d31 = 2, .d32 = 8, .d46 = 3},
       0.0F,
       " Error detected in Doppler res.\n"
       " DOPRES,DOPTQS=  0.3906  0.2604\n" +
           title + "        1 7 3 200   4   126   128   512    2.5600   0.3906\n"},
      // ANTS 5, nf 5, DOPPS 8, PULSES 1: 200 lines at 100 Hz, 0.5 Hz; programmed: 100 / (25 x 8).
      {"programmed resolution equal",
       {.ants = 5, .n = 3, .r = 2, .d31 = 5, .d46 = 9, .d47 = 1},
       0.0F,
       title + "        1 3 2 100   5     5     8   200    2.0000   0.5000\n"},
      {"override differs from the programmed resolution",
       {.ants = 5, .n = 3, .r = 2, .d31 = 5, .d46 = 9, .d47 = 1},
       0.25F,
       " Error detected in Doppler res.\n"
       " DOPRES,DOPTQS=  0.2500  0.5000\n" +
           title + "        1 3 2 100   5     5     8   200    2.0000   0.2500\n"},
      {"line time 0: programmed resolution infinite",
       {.d31 = 2},
       0.0F,
       " Error detected in Doppler res.\n"
       " DOPRES,DOPTQS=  0.1953********\n" +
           title + "        1 7 3 200   4     2   128  1024    5.1200   0.1953\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = tqs(c.program);
    test::CaptureConsole console;
    std::int16_t half_width = 0;
    float res = DOPRES(*r, options_with(1.0F, 0.0F, c.override_hz), half_width, console);
    // An override of 0 means none; those cases check the resolution through the printed table.
    if (c.override_hz != 0.0F) {
      EXPECT_FLOAT_EQ(res, c.override_hz);
    }
    EXPECT_EQ(console.out(), c.out);
  }
}

// Traces a full header: D45 gives 4 antennas, D31 8 frequencies, N 7 128 lines and D56 1 pulse, so
// 4096 lines. R 2 means 100 Hz, halved to 50 by D44 = 1, which takes 81.92 s. The line time of 2
// programs 100 / (2 x 128) = 0.3906 Hz, so the warning is expected.
TEST(Dopres, StationFileProgram) {
  // The header digits of the station files: system code 163 (digits 14-15 "FD").
  const std::string digits = "24099160913FFFD782050000000500800460427099114207200088010";
  auto r = std::make_unique<SkyMapRecord>();
  // Each character is one hexadecimal digit, and slot turns the digit number, counted from 1, into
  // a string index counted from 0.
  for (int n = 1; n <= 57; ++n)
    r->HeaderDigits.set(
        n, static_cast<std::int16_t>(std::stoi(digits.substr(util::slot(n), 1), nullptr, 16)));
  test::CaptureConsole console;
  std::int16_t half_width = 0;
  float res = DOPRES(*r, options_with(1.0F), half_width, console);
  EXPECT_FLOAT_EQ(res, 1.0F / (4096.0F / 50.0F));
  EXPECT_EQ(half_width, 64);
  EXPECT_EQ(console.out(),
            " Error detected in Doppler res.\n"
            " DOPRES,DOPTQS=  0.0122  0.3906\n"
            "  TQS-> X N R REP ANTS FREQS DOPPS PULSES INTEGRAT. DOPPLER\n"
            "        2 7 2  50   4     8   128  4096   81.9200   0.0122\n");
}

// The half-width belongs to the caller and is passed through all the calls here, so the order of
// the calls matters: the 128 set by the N 8 program (256 / 2) must survive both later failures,
// one from each decoding.
TEST(Dopres, ErrorKeepsTheLastHalfWidth) {
  test::CaptureConsole console;
  std::int16_t half_width = 0;
  // Before any successful call the half-width stays 0.
  EXPECT_EQ(DOPRES(*standard(0, 0, 0, 3, 2), options_with(0.0F), half_width, console), 0.0F);
  EXPECT_EQ(half_width, 0);
  EXPECT_GT(DOPRES(*standard(0, 0, 0, 8, 2), options_with(0.0F), half_width, console), 0.0F);
  EXPECT_EQ(half_width, 128);
  console.clear();
  // The error line is written whether the tables are shown or not, and nothing else.
  EXPECT_EQ(DOPRES(*standard(0, 0, 0, 7, 9), options_with(1.0F), half_width, console), 0.0F);
  EXPECT_EQ(half_width, 128);
  EXPECT_EQ(console.out(), kErrorLine);
  console.clear();
  EXPECT_EQ(DOPRES(*tqs({.pulses = 0}), options_with(1.0F), half_width, console), 0.0F);
  EXPECT_EQ(half_width, 128);
  EXPECT_EQ(console.out(), kErrorLine);
}

}  // namespace
}  // namespace qorv::input
