// The sky-map record reader: groups, data lines, source blocks, end of data and bad input.
#include "input/sky_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "input/input_file.h"
#include "input_files.h"
#include "util/run_stop.h"
#include "util/slot.h"
#include "util/text_field.h"

namespace qorv::input {
namespace {

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream ss(text);
  std::string line;
  while (std::getline(ss, line)) lines.push_back(line);
  return lines;
}

std::string join_lines(const std::vector<std::string>& lines, std::size_t count, const char* end) {
  std::string out;
  for (std::size_t i = 0; i < count && i < lines.size(); ++i) out += lines[i] + end;
  return out;
}

// The values of a digit column text: one hexadecimal digit per character.
std::vector<int> hex_digits(const std::string& text) {
  std::vector<int> v;
  for (char c : text) v.push_back(std::stoi(std::string(1, c), nullptr, 16));
  return v;
}

// One reader over one file, as the driver holds it (the record is large: on the heap).
struct Reader {
  explicit Reader(const std::string& path) { EXPECT_TRUE(file.open(path)) << path; }
  // Reads the next record; every source slot is marked rejected first, so that a slot the reader
  // fails to reset shows.
  std::int32_t next(bool restart = false) {
    for (SourcePoint& p : record->Points) p.rejected = true;
    READMAPDATA(file, *record, state, span, status, restart);
    return status;
  }
  util::TextInFile file;
  std::unique_ptr<SkyMapRecord> record = std::make_unique<SkyMapRecord>();
  ReaderState state;
  RangeFreqSpan span;
  std::int32_t status = 99;
};

// The header digit texts and source values of groups.sky (see make_groups.py).
const std::string kHD1 =
    "05123143522AB00" + std::string("0123456789abcdef0123456789abcdef0123456789");
const std::string kHD2 = "10231070500FD" + std::string(44, 'A');
const std::string kHG3 = "06001000000" + std::string(46, '0');
const std::string kHG4 = "06002000000" + std::string(46, '0');
const std::string kHG5 = "06003235959" + std::string(46, '0');

int x1(int s, int j) { return (j * 3 + s) % 300 - 150; }
int x2(int s, int j) { return (j * 7 + s) % 300 - 150; }
int amp(int s, int j) { return j + s; }
int dop(int, int j) { return j % 33 - 16; }
int err(int s, int j) { return (j + s) % 7; }

struct ExpectedRecord {
  int s;  // subcase tag of the source formulas
  const std::string* digits;
  int group_code;
  int line_index;
  float edge;
  float freq_mhz;
  float range_km;
  int offset, reference, peak;
  int announced;  // sources on the data line
};

void expect_digits(const SkyMapRecord& r, const std::string& text) {
  std::vector<int> d = hex_digits(text);
  ASSERT_EQ(d.size(), 57U);
  for (int n = 1; n <= 57; ++n) EXPECT_EQ(r.HeaderDigits.D(n), d[util::slot(n)]) << "D" << n;
  for (int n = 58; n <= 89; ++n) EXPECT_EQ(r.HeaderDigits.D(n), 0) << "D" << n;
}

void expect_record(const SkyMapRecord& r, const ExpectedRecord& e) {
  expect_digits(r, *e.digits);
  EXPECT_EQ(r.GroupCode, e.group_code);
  EXPECT_EQ(r.LineIndex, e.line_index);
  EXPECT_FLOAT_EQ(r.EdgeZenith, e.edge);
  EXPECT_FLOAT_EQ(r.Frequency, e.freq_mhz * 1000.0F);
  EXPECT_FLOAT_EQ(r.Range, e.range_km);
  EXPECT_EQ(r.AmplitudeOffset, e.offset);
  EXPECT_EQ(r.ReferenceLevel, e.reference);
  EXPECT_EQ(r.PeakAmplitude, e.peak);
  int kept = std::min(e.announced, kMaxPoints);
  ASSERT_EQ(r.SourceTotal, kept);
  for (int j = 1; j <= kept; ++j) {
    SCOPED_TRACE("source " + std::to_string(j));
    const SourcePoint& p = r.Points[util::slot(j)];
    EXPECT_FLOAT_EQ(p.MapX1, static_cast<float>(x1(e.s, j)) / 10.0F);
    EXPECT_FLOAT_EQ(p.MapX2, static_cast<float>(x2(e.s, j)) / 10.0F);
    EXPECT_EQ(p.Amplitude, amp(e.s, j));
    EXPECT_EQ(p.DopplerNumber, dop(e.s, j));
    EXPECT_EQ(p.Error, err(e.s, j));
    EXPECT_FALSE(p.rejected);
  }
}

TEST(ReadMapData, FixtureDeliversEveryGroupRecordByRecord) {
  Reader rd(data_path("groups.sky"));
  // The junk line (type 7), the blank line (type 0) and the type-3 header are passed over in the
  // first call; the type-1 group of three lines gives three records with its digits.
  const std::vector<ExpectedRecord> group1 = {
      {1, &kHD1, -12, 1, 40.0F, 2.8F, 220.0F, 2, 30, 59, 2},
      {2, &kHD1, -12, 2, 40.0F, 2.8F, 222.5F, 2, 30, 40, 0},
      {3, &kHD1, -12, 3, 35.5F, 3.1234F, 180.0F, -5, 25, 61, 27},
  };
  for (const ExpectedRecord& e : group1) {
    SCOPED_TRACE("group 1 line " + std::to_string(e.line_index));
    ASSERT_EQ(rd.next(), 0);
    expect_record(*rd.record, e);
  }

  // Type 2: the new digits and no sources; the line fields and GroupCode stay as they were.
  ASSERT_EQ(rd.next(), 0);
  {
    SCOPED_TRACE("type 2");
    expect_record(*rd.record, {3, &kHD2, -12, 3, 35.5F, 3.1234F, 180.0F, -5, 25, 61, 0});
    EXPECT_EQ(rd.record->HeaderDigits.D(12), 15);  // "F"
    EXPECT_EQ(rd.record->HeaderDigits.D(20), 10);  // "A"
  }

  // 300 sources announced: the first 256 kept, the rest read and dropped.
  ASSERT_EQ(rd.next(), 0);
  {
    SCOPED_TRACE("300 sources");
    expect_record(*rd.record, {5, &kHG3, 5, 1, 40.0F, 4.35F, 300.0F, 0, 0, 10, 300});
  }

  // A header announcing 0 data lines: its group ends after the first data line, and the next call
  // reads the next header.
  ASSERT_EQ(rd.next(), 0);
  {
    SCOPED_TRACE("count 0");
    expect_record(*rd.record, {6, &kHG4, 7, 1, 40.0F, 1.9F, 150.0F, 1, 2, 3, 1});
  }
  EXPECT_FALSE(rd.state.in_group);

  // 26 sources: one chunk; an I5 field beyond 16 bits is held at 32767.
  ASSERT_EQ(rd.next(), 0);
  {
    SCOPED_TRACE("26 sources");
    const SkyMapRecord& r = *rd.record;
    expect_digits(r, kHG5);
    ASSERT_EQ(r.SourceTotal, 26);
    EXPECT_EQ(r.Points[4].Amplitude, 32767);
    EXPECT_EQ(r.Points[4].DopplerNumber, -9999);
    EXPECT_EQ(r.Points[25].Amplitude, amp(7, 26));
    EXPECT_EQ(r.Points[25].Error, err(7, 26));
  }
  ASSERT_EQ(rd.next(), 0);
  {
    SCOPED_TRACE("last line");
    expect_record(*rd.record, {8, &kHG5, 8, 2, 40.0F, 31.0F, 1000.5F, 0, 0, 0, 0});
  }

  EXPECT_EQ(rd.next(), -1);
  EXPECT_EQ(rd.record->SourceTotal, 0);
  EXPECT_EQ(rd.next(), -1);

  // The span over all data lines, in km and MHz.
  EXPECT_FLOAT_EQ(rd.span.LowRange, 150.0F);
  EXPECT_FLOAT_EQ(rd.span.HighRange, 1000.5F);
  EXPECT_FLOAT_EQ(rd.span.LowFreq, 1.9F);
  EXPECT_FLOAT_EQ(rd.span.HighFreq, 31.0F);
}

// A compact text of everything a record delivers, to compare two readings.
std::string summary(const SkyMapRecord& r, std::int32_t status) {
  std::ostringstream o;
  o << status << '|';
  for (auto d : r.HeaderDigits.slots) o << d << ',';
  o << '|' << r.GroupCode << ' ' << r.LineIndex << ' ' << r.EdgeZenith << ' ' << r.Frequency << ' '
    << r.Range << ' ' << r.AmplitudeOffset << ' ' << r.ReferenceLevel << ' ' << r.PeakAmplitude
    << ' ' << r.SourceTotal << '|';
  for (int j = 0; j < r.SourceTotal; ++j) {
    const SourcePoint& p = r.Points[static_cast<std::size_t>(j)];
    o << p.MapX1 << ' ' << p.MapX2 << ' ' << p.Amplitude << ' ' << p.DopplerNumber << ' ' << p.Error
      << ';';
  }
  return o.str();
}

std::vector<std::string> read_summaries(const std::string& path) {
  Reader rd(path);
  std::vector<std::string> out;
  for (int guard = 0; guard < 100000; ++guard) {
    std::int32_t st = rd.next();
    out.push_back(summary(*rd.record, st));
    if (st != 0) break;
  }
  return out;
}

TEST(ReadMapData, CrLfLinesReadLikeLfLines) {
  std::vector<std::string> lines = split_lines(test::read_file(data_path("groups.sky")));
  std::string crlf =
      test::write_scratch("groups_crlf.sky", join_lines(lines, lines.size(), "\r\n"));
  std::vector<std::string> a = read_summaries(data_path("groups.sky"));
  std::vector<std::string> b = read_summaries(crlf);
  EXPECT_EQ(a.size(), 9U);
  EXPECT_EQ(a, b);
}

TEST(ReadMapData, EndOfFileInsideARecordGivesEndOfDataWithNoSources) {
  std::vector<std::string> lines = split_lines(test::read_file(data_path("groups.sky")));
  // Lines of groups.sky: 4 the first type-1 header, 5 its data line 1, 6-10 its blocks, 11 data
  // line 2, 12 data line 3 (27 sources), 13-17 and 18-22 its two chunks.
  struct Case {
    std::size_t kept_lines;
    int records_before_end;
  } cases[] = {
      {4, 0},   // after the header, before its first data line
      {5, 0},   // after a data line, before its block lines
      {8, 0},   // inside the block lines
      {12, 2},  // after data line 3, before its blocks
      {18, 2},  // inside the second chunk
      {21, 2},  // one line short of the last block line
      {22, 3},  // the group complete
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("lines kept: " + std::to_string(c.kept_lines));
    std::string path = test::write_scratch("truncated.sky", join_lines(lines, c.kept_lines, "\n"));
    Reader rd(path);
    int records = 0;
    while (rd.next() == 0 && records < 10) ++records;
    EXPECT_EQ(records, c.records_before_end);
    EXPECT_EQ(rd.status, -1);
    EXPECT_EQ(rd.record->SourceTotal, 0);
    // The end of the file inside the group leaves the group open.
    EXPECT_EQ(rd.state.in_group, c.kept_lines < 22);
  }
}

// Header and data lines for the small files built inside the tests (same columns as the fixture).
std::string header(int type, const std::string& digits, int count, int code) {
  char tail[16];
  std::snprintf(tail, sizeof tail, "%3d 5   4%3d", count, code);
  char head[16];
  std::snprintf(head, sizeof head, " %2d  5.1 ", type);
  return std::string(head) + digits + tail;
}

std::string data_line(int index, const char* freq_range, int n) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "   %2d  40.0%s  2 30 59%3d  7  7  0", index, freq_range, n);
  return buf;
}

const std::string kPlainDigits = "07100120000" + std::string(46, '0');

TEST(ReadMapData, RestartLeavesAnOpenGroup) {
  // The group announces two lines, but a new header follows its first one (the sounder started a
  // new sounding): reading on inside the group would take the header for a data line.
  std::string text = header(1, kPlainDigits, 2, 4) + "\n" + data_line(1, "  2.8000 220.0", 0) +
                     "\n" + header(2, kHD2, 0, 0) + "\n";
  std::string path = test::write_scratch("restart.sky", text);
  Reader rd(path);
  ASSERT_EQ(rd.next(), 0);
  EXPECT_TRUE(rd.state.in_group);
  ASSERT_EQ(rd.next(true), 0);
  EXPECT_FALSE(rd.state.in_group);
  expect_digits(*rd.record, kHD2);
  EXPECT_EQ(rd.record->SourceTotal, 0);
  EXPECT_EQ(rd.next(), -1);
}

TEST(ReadMapData, NegativeSourceCountMeansNoSources) {
  std::string text = header(1, kPlainDigits, 2, 0) + "\n" + data_line(1, "  2.8000 220.0", -5) +
                     "\n" + data_line(2, "  2.8000 222.0", 0) + "\n";
  Reader rd(test::write_scratch("negative.sky", text));
  ASSERT_EQ(rd.next(), 0);
  EXPECT_EQ(rd.record->SourceTotal, 0);
  ASSERT_EQ(rd.next(), 0);
  EXPECT_EQ(rd.record->LineIndex, 2);
  EXPECT_EQ(rd.next(), -1);
}

TEST(ReadMapData, FirstDataLineSetsTheSpan) {
  struct Case {
    const char* freq_range;  // columns 12-25
    RangeFreqSpan expected;
  } cases[] = {
      {"  2.8000 220.0", {220.0F, 220.0F, 2.8F, 2.8F}},
      // 30 MHz or more: the lowest frequency stays at 30 (strict comparison).
      {" 30.0000 500.0", {500.0F, 500.0F, 30.0F, 30.0F}},
      {" 31.5000 999.9", {999.9F, 999.9F, 30.0F, 31.5F}},
      // 1000 km: the lowest range stays at 1000.
      {"  5.00001000.0", {1000.0F, 1000.0F, 5.0F, 5.0F}},
      // A range field without a point takes its last digit as the decimal.
      {"  5.0000  2205", {220.5F, 220.5F, 5.0F, 5.0F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.freq_range);
    std::string path = test::write_scratch(
        "span.sky", header(1, kPlainDigits, 1, 0) + "\n" + data_line(1, c.freq_range, 0) + "\n");
    Reader rd(path);
    ASSERT_EQ(rd.next(), 0);
    EXPECT_FLOAT_EQ(rd.span.LowRange, c.expected.LowRange);
    EXPECT_FLOAT_EQ(rd.span.HighRange, c.expected.HighRange);
    EXPECT_FLOAT_EQ(rd.span.LowFreq, c.expected.LowFreq);
    EXPECT_FLOAT_EQ(rd.span.HighFreq, c.expected.HighFreq);
  }
}

TEST(ReadMapData, UnconvertibleDataOrBlockLineStopsTheRun) {
  struct Case {
    const char* name;
    std::string text;
    const char* message_tail;
  } cases[] = {
      {"letter in the amplitude offset",
       header(1, kPlainDigits, 1, 0) + "\n    1  40.0  2.8000 220.0  x 30 59  0  7  7  0\n",
       ":2: cannot read the data line"},
      {"letter in the unused fields",
       header(1, kPlainDigits, 1, 0) + "\n    1  40.0  2.8000 220.0  2 30 59  0  7  Q  0\n",
       ":2: cannot read the data line"},
      {"letter in an amplitude",
       header(1, kPlainDigits, 1, 0) + "\n" + data_line(1, "  2.8000 220.0", 2) +
           "\n    -1.5 -0.8\n    -0.2 -1.5\n      10   1O\n       1    2\n       3    6\n",
       ":5: cannot read the source block line"},
      {"two points in a map coordinate",
       header(1, kPlainDigits, 1, 0) + "\n" + data_line(1, "  2.8000 220.0", 1) +
           "\n   -1..5\n    -0.2\n      10\n       1\n       3\n",
       ":3: cannot read the source block line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = test::write_scratch("bad.sky", c.text);
    Reader rd(path);
    try {
      rd.next();
      ADD_FAILURE() << "no stop";
    } catch (const util::RunStop& stop) {
      EXPECT_EQ(stop.status, util::ExitStatus::kInputConversion);
      EXPECT_EQ(stop.message, "qorv: " + path + c.message_tail);
    }
  }
}

TEST(ReadMapData, DataLineFieldsReadAsTheFieldLibraryReadsThem) {
  // Data lines of every form a field may take, plain (the quick way) or not (the field cursor):
  // each field of the record must get the very value (the same bits) that FieldCursor gives for
  // it. Layout (3X, I2, 1X, F5.1, F8.4, F6.1, 7I3); the fourth I3 is the source count, 0 here.
  struct Case {
    const char* name;
    std::string line;
  };
  const std::string tail = " 18  2 30  0  7  7  0";
  const Case cases[] = {
      {"plain", "    1  40.0  4.3000 217.0" + tail},
      {"signs", "   +1 -40.0 +4.3000-217.0 -8 +2-30  0 -7  7 -0"},
      {"no points: implied decimals", "    1   400   43000  2170" + tail},
      {"blanks inside the fields", "    1 4 0.04.3 000 21 7.01 8 2 3 0  0  7  7  0"},
      {"bare signs and points", "    -    -.       +     ." + tail},
      {"exponents", "    1 4.0E1 4.30E+0 2.2D2" + tail},
      {"a short line", "    1  40.0  4.3000 217.0 18  2 30  0"},
      {"a line cut inside a field", "    1  40.0  4.30"},
      {"blank fields", "                         " + tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = header(1, kPlainDigits, 1, 0) + "\n" + c.line + "\n";
    Reader rd(test::write_scratch("data_line.sky", text));
    ASSERT_EQ(rd.next(), 0);
    util::FieldCursor f(c.line);
    f.skip(3);
    auto int16_of = [](long long v) {
      return static_cast<std::int16_t>(std::clamp<long long>(v, -32768, 32767));
    };
    auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    const SkyMapRecord& r = *rd.record;
    EXPECT_EQ(r.LineIndex, int16_of(f.read_int(2)));
    f.skip(1);
    EXPECT_EQ(bits(r.EdgeZenith), bits(f.read_real(5, 1)));
    EXPECT_EQ(bits(r.Frequency), bits(f.read_real(8, 4) * 1000.0F));
    EXPECT_EQ(bits(r.Range), bits(f.read_real(6, 1)));
    EXPECT_EQ(r.AmplitudeOffset, int16_of(f.read_int(3)));
    EXPECT_EQ(r.ReferenceLevel, int16_of(f.read_int(3)));
    EXPECT_EQ(r.PeakAmplitude, int16_of(f.read_int(3)));
    EXPECT_EQ(f.read_int(3), 0);
    EXPECT_TRUE(f.ok());
  }
}

TEST(ReadMapData, HeaderDigitsReadAsTheFieldLibraryReadsThem) {
  // The 57 digits of a header line (columns 10-66, Z1 each), plain or not: each slot must get
  // what FieldCursor's hexadecimal read gives, whichever way the reader went.
  struct Case {
    const char* name;
    std::string digits;
    std::string ahead;  // columns 1-9: type and the F4.1 field
  };
  const std::string upper = "24099160913FFFD782050000000500800460427099114207200088010";
  std::string lower = upper;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::string blanks = upper;
  for (std::size_t i = 0; i < blanks.size(); i += 5) blanks[i] = ' ';
  const Case cases[] = {
      {"upper case", upper, "  1  5.1 "},
      {"lower case", lower, "  1  5.1 "},
      {"blank digits", blanks, "  1  5.1 "},
      {"an exponent before them", upper, "  1 5E-1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.digits.size(), static_cast<std::size_t>(kDigitsRead));
    const std::string line = c.ahead + c.digits + "  1 5   4  0";
    const std::string text = line + "\n" + data_line(1, "  2.8000 220.0", 0) + "\n";
    Reader rd(test::write_scratch("header.sky", text));
    ASSERT_EQ(rd.next(), 0);
    util::FieldCursor f(line);
    f.skip(9);
    for (int n = 1; n <= kDigitsRead; ++n) {
      SCOPED_TRACE(n);
      EXPECT_EQ(rd.record->HeaderDigits.D(n), static_cast<std::int16_t>(f.read_hex(1)));
    }
    EXPECT_TRUE(f.ok());
  }
}

TEST(ReadMapData, BlockFieldsReadAsTheFieldLibraryReadsThem) {
  // Every form a block field may take, plain or not: each source must get the very value (the
  // same bits) that FieldCursor gives for its field, whichever way the reader went.
  const std::vector<std::string> reals = {
      "  1.5", " -1.5", "-17.4", "  -.5", "   5.", "   15", "    0", "     ", "    -",
      "  - .", "+12.3", "1 2.3", " -0.0", "1234.", ".1234", "99999", "-9999", "   +5",
      " 12.5", "  0.1", "-.001", "  7.7", "- 3.3", "  3.3", "  1E1", " 2D-1"};
  const std::vector<std::string> ints = {
      "   22", "  -23", "    +", "     ", "1 2 3", "99999", "-9999", "   -0", "  + 5",
      "32767", "32768", "-3276", "    7", "+   1", "00012", "  -00", "12345", "   -1",
      "    9", "  100", "-   8", "   10", "   11", "   12", "   13", "   14"};
  ASSERT_EQ(reals.size(), static_cast<std::size_t>(kChunkSources));
  ASSERT_EQ(ints.size(), static_cast<std::size_t>(kChunkSources));
  auto line_of = [](const std::vector<std::string>& fields, std::size_t from, std::size_t n) {
    std::string line = "   ";
    for (std::size_t j = 0; j < n; ++j) line += fields[(from + j) % fields.size()];
    return line;
  };
  struct Case {
    const char* name;
    std::size_t sources;
    std::size_t shift;  // the fields start at this entry of the tables
    bool cut;           // the block lines end after their third field
  } cases[] = {
      {"every form, the exponents among them", 26, 0, false},
      {"plain fields only", 23, 0, false},
      {"plain fields in another order", 20, 3, false},
      {"lines shorter than their fields", 6, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> block;
    block.push_back(line_of(reals, c.shift, c.sources));
    block.push_back(line_of(reals, c.shift + 1, c.sources));
    block.push_back(line_of(ints, c.shift, c.sources));
    block.push_back(line_of(ints, c.shift + 2, c.sources));
    block.push_back(line_of(ints, c.shift + 4, c.sources));
    if (c.cut) {
      for (std::string& l : block) l.resize(3 + 3 * 5);
    }
    std::string text = header(1, kPlainDigits, 1, 0) + "\n" +
                       data_line(1, "  2.8000 220.0", static_cast<int>(c.sources)) + "\n";
    for (const std::string& l : block) text += l + "\n";
    Reader rd(test::write_scratch("fields.sky", text));
    ASSERT_EQ(rd.next(), 0);
    ASSERT_EQ(rd.record->SourceTotal, static_cast<int>(c.sources));

    std::vector<util::FieldCursor> cursors;
    for (const std::string& l : block) {
      cursors.emplace_back(l);
      cursors.back().skip(3);
    }
    auto int16_of = [](long long v) {
      return static_cast<std::int16_t>(std::clamp<long long>(v, -32768, 32767));
    };
    for (std::size_t j = 0; j < c.sources; ++j) {
      SCOPED_TRACE(j);
      const SourcePoint& p = rd.record->Points[j];
      EXPECT_EQ(std::bit_cast<std::uint32_t>(p.MapX1),
                std::bit_cast<std::uint32_t>(cursors[0].read_real(5, 1)));
      EXPECT_EQ(std::bit_cast<std::uint32_t>(p.MapX2),
                std::bit_cast<std::uint32_t>(cursors[1].read_real(5, 1)));
      EXPECT_EQ(p.Amplitude, int16_of(cursors[2].read_int(5)));
      EXPECT_EQ(p.DopplerNumber, int16_of(cursors[3].read_int(5)));
      EXPECT_EQ(p.Error, int16_of(cursors[4].read_int(5)));
    }
    for (const util::FieldCursor& f : cursors) EXPECT_TRUE(f.ok());
  }
  // A few of the values spelled out, so that a fault shared with the field library shows too.
  const std::string text =
      header(1, kPlainDigits, 1, 0) + "\n" + data_line(1, "  2.8000 220.0", 4) + "\n" + "   " +
      "   15 -0.0  -.5+12.3" + "\n   1 2.3   5.-17.4    -\n   99999  -231 2 3   -0\n" +
      "       1    2    3    4\n       5    6    7    8\n";
  Reader rd(test::write_scratch("spelled.sky", text));
  ASSERT_EQ(rd.next(), 0);
  const auto& pts = rd.record->Points;
  EXPECT_EQ(pts[0].MapX1, 1.5F);
  EXPECT_TRUE(std::signbit(pts[1].MapX1) && pts[1].MapX1 == 0.0F);
  EXPECT_EQ(pts[2].MapX1, -0.5F);
  EXPECT_EQ(pts[3].MapX1, 12.3F);
  EXPECT_EQ(pts[0].MapX2, 12.3F);
  EXPECT_EQ(pts[1].MapX2, 5.0F);
  EXPECT_EQ(pts[2].MapX2, -17.4F);
  EXPECT_EQ(pts[3].MapX2, 0.0F);
  EXPECT_EQ(pts[0].Amplitude, 32767);
  EXPECT_EQ(pts[1].Amplitude, -23);
  EXPECT_EQ(pts[2].Amplitude, 123);
  EXPECT_EQ(pts[3].Amplitude, 0);
}

// Each record of a file as the reader gives it: digits, line index, sources; or the stop.
struct ReadOutcome {
  std::vector<std::string> records;
  std::string stop;  // the stop's message, empty when the file read to its end
  long long bad = 0;
  long long skipped = 0;
  bool operator==(const ReadOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ReadOutcome& o) {
  for (const std::string& r : o.records) out << r << "\n";
  return out << "stop: " << o.stop << ", bad " << o.bad << ", skipped " << o.skipped;
}

ReadOutcome read_all(const std::string& text, bool keep_going = false) {
  Reader rd(test::write_scratch("lines.sky", text));
  rd.state.skipped.keep_going = keep_going;
  ReadOutcome o;
  try {
    while (rd.next() == 0) {
      o.records.push_back(CDFILE(rd.record->HeaderDigits) + " " +
                          std::to_string(rd.record->LineIndex) + " " +
                          std::to_string(rd.record->SourceTotal));
    }
  } catch (const util::RunStop& stop) {
    EXPECT_EQ(stop.status, util::ExitStatus::kInputConversion);
    o.stop = stop.message.substr(stop.message.find(".sky:") + 4);
  }
  o.bad = rd.state.skipped.bad;
  o.skipped = rd.state.skipped.lines;
  return o;
}

TEST(ReadMapData, WhatALineEndsWithAndAFileStartsWithIsReadAsNothing) {
  const std::string h1 = header(1, kPlainDigits, 2, 4);
  const std::string h2 = header(2, kHD2, 0, 0);
  const std::string d1 = data_line(1, "  2.8000 220.0", 0);
  const std::string d2 = data_line(2, "  2.8000 222.0", 0);
  const ReadOutcome clean = read_all(h1 + "\n" + d1 + "\n" + d2 + "\n" + h2 + "\n");
  ASSERT_EQ(clean.records.size(), 3U);
  ASSERT_EQ(clean.stop, "");
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases{
      {"a tab after a header", h1 + "\t\n" + d1 + "\n" + d2 + "\n" + h2 + "\n"},
      {"blanks and tabs after a data line", h1 + "\n" + d1 + "  \t \n" + d2 + "\n" + h2 + "\n"},
      {"CR CR LF line ends", h1 + "\r\r\n" + d1 + "\r\r\n" + d2 + "\r\r\n" + h2 + "\r\r\n"},
      {"a byte-order mark", "\xEF\xBB\xBF" + h1 + "\n" + d1 + "\n" + d2 + "\n" + h2 + "\n"},
      {"blank lines before and after",
       "\n   \n" + h1 + "\n" + d1 + "\n" + d2 + "\n" + h2 + "\n \n\t\n"},
      {"an end-of-file mark", h1 + "\n" + d1 + "\n" + d2 + "\n" + h2 + "\n\x1A"},
      {"an end-of-file mark with a line end",
       h1 + "\n" + d1 + "\n" + d2 + "\n" + h2 + "\n\x1A\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_all(c.text), clean);
  }
}

TEST(ReadMapData, ALineThatCannotBeConvertedStopsTheRunOrIsSkipped) {
  std::string bad_digits = kPlainDigits;
  bad_digits[20] = 'G';
  const std::string h1 = header(1, kPlainDigits, 2, 4);
  const std::string h2 = header(2, kHD2, 0, 0);
  const std::string d1 = data_line(1, "  2.8000 220.0", 0);
  const std::string d2 = data_line(2, "  2.8000 222.0", 0);
  const std::string d1_block = data_line(1, "  2.8000 220.0", 1);
  const std::string block = "     1.0";
  const std::string bad_block = "     1.x";
  const std::string five_blocks = block + "\n" + block + "\n    3\n    4\n    5\n";
  const std::string rec_h1 = read_all(h1 + "\n" + d1 + "\n").records.at(0).substr(0, 8);
  // A header alone keeps the line fields of the data line read last.
  const std::string rec_h2 = read_all(h2 + "\n").records.at(0).substr(0, 8);
  struct Case {
    const char* name;
    std::string text;
    std::string stop;               // the stop without --keep-going
    std::vector<std::string> kept;  // the records with --keep-going
    long long skipped;              // lines skipped with --keep-going
  };
  const std::vector<Case> cases{
      {"a header with a letter in its digits",
       h1 + "\n" + d1 + "\n" + d2 + "\n" + header(2, bad_digits, 0, 0) + "\n" + h2 + "\n",
       ":4: cannot read the header line",
       {rec_h1 + " 1 0", rec_h1 + " 2 0", rec_h2 + " 2 0"},
       1},
      {"a header with an x at its end",
       h1 + "x\n" + d1 + "\n" + d2 + "\n" + h2 + "\n",
       ":1: cannot read the header line",
       {rec_h2 + " 0 0"},
       3},
      {"a data line with a letter",
       h1 + "\n" + "   1  40.0  2.8x00 220.0  2 30 59  0  7  7  0\n" + d2 + "\n" + h2 + "\n",
       ":2: cannot read the data line",
       {rec_h2 + " 0 0"},
       2},
      {"a block line with a letter",
       h1 + "\n" + d1_block + "\n" + bad_block + "\n" + block + "\n    3\n    4\n    5\n" + d2 +
           "\n" + h2 + "\n",
       ":3: cannot read the source block line",
       {rec_h2 + " 1 0"},
       6},
      {"two bad places",
       h1 + "x\n" + d1 + "\n" + h1 + "\n" + d1_block + "\n" + five_blocks + "junk" + "\n" + h2 +
           "\n",
       ":1: cannot read the header line",
       {rec_h1 + " 1 1", rec_h2 + " 1 0"},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadOutcome stopped = read_all(c.text);
    EXPECT_EQ(stopped.stop, c.stop);
    const ReadOutcome going = read_all(c.text, true);
    EXPECT_EQ(going.stop, "");
    EXPECT_EQ(going.records, c.kept);
    EXPECT_EQ(going.skipped, c.skipped);
    EXPECT_GE(going.bad, 1);
  }
}

TEST(ReadMapHd, ReadsTheFirstLineAsAHeader) {
  struct Case {
    const char* name;
    std::string text;
    bool ok;
  } cases[] = {
      {"type 1", header(1, kHD1, 3, -12) + "\n", true},
      {"group type is not examined", header(7, kHD1, 0, 0) + "\n", true},
      {"empty file", "", false},
      {"unconvertible line", "  1  5.1 0512314352Z\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    util::TextInFile f;
    ASSERT_TRUE(f.open(test::write_scratch("hd.sky", c.text)));
    DigitSlots digits;
    digits.set(1, 9);
    digits.set(60, 3);
    EXPECT_EQ(READMAPHD(f, digits), c.ok);
    if (c.ok) {
      std::vector<int> d = hex_digits(kHD1);
      for (int n = 1; n <= 57; ++n) EXPECT_EQ(digits.D(n), d[util::slot(n)]);
    } else {
      EXPECT_EQ(digits.D(1), 9);
    }
    // The slots past the 57 read are untouched.
    EXPECT_EQ(digits.D(60), 3);
  }
}

// The station files read to the end, checked against counts taken from their own columns: in these
// files a data line is exactly a line of 46 columns (a header has 81, a block line 3 + 5k), its
// columns 35-37 hold its number of sources, and the five block lines of a chunk hold one field
// per source each.
TEST(ReadMapData, StationFilesReadToTheEnd) {
  for (const char* name : {"KR835_2024099160913.SKY", "KR835_2024099162113.SKY"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> lines = split_lines(test::read_file(data_path(name)));
    ASSERT_FALSE(lines.empty());
    long data_lines = 0;
    long announced = 0;
    long block_fields = 0;
    float low_range = 1000.0F, high_range = 0.0F, low_freq = 30.0F, high_freq = 0.0F;
    for (const std::string& l : lines) {
      if (l.size() == 46) {
        ++data_lines;
        announced += std::stol(l.substr(34, 3));
        float f = std::stof(l.substr(11, 8));
        float r = std::stof(l.substr(19, 6));
        low_range = std::min(low_range, r);
        high_range = std::max(high_range, r);
        low_freq = std::min(low_freq, f);
        high_freq = std::max(high_freq, f);
      } else if (l.size() != 81) {
        ASSERT_EQ((l.size() - 3) % 5, 0U) << l;
        block_fields += static_cast<long>((l.size() - 3) / 5);
      }
    }
    ASSERT_GT(data_lines, 0);
    EXPECT_EQ(block_fields, 5 * announced);

    Reader rd(data_path(name));
    long subcases = 0;
    long sources = 0;
    std::string first_digits;
    while (rd.next() == 0) {
      ++subcases;
      sources += rd.record->SourceTotal;
      if (subcases == 1) {
        for (int n = 1; n <= 11; ++n)
          first_digits += static_cast<char>('0' + rd.record->HeaderDigits.D(n));
      }
    }
    EXPECT_EQ(rd.status, -1);
    EXPECT_EQ(subcases, data_lines);
    EXPECT_EQ(sources, announced);
    EXPECT_EQ(first_digits, std::string(name).substr(8, 11));  // YYDDDHHMMSS of the file name
    EXPECT_FLOAT_EQ(rd.span.LowRange, low_range);
    EXPECT_FLOAT_EQ(rd.span.HighRange, high_range);
    EXPECT_FLOAT_EQ(rd.span.LowFreq, low_freq);
    EXPECT_FLOAT_EQ(rd.span.HighFreq, high_freq);
  }
}

// Reads a file to its end (or to a stop) and checks that every record stays inside its arrays.
// Returns the number of records delivered with sources.
int read_whatever(const std::string& path) {
  Reader rd(path);
  int with_sources = 0;
  try {
    for (int calls = 0; calls < 1000000; ++calls) {
      std::int32_t st = rd.next(calls % 97 == 96);
      EXPECT_TRUE(st == 0 || st == -1);
      EXPECT_GE(rd.record->SourceTotal, 0);
      EXPECT_LE(rd.record->SourceTotal, kMaxPoints);
      for (int n = 58; n <= 89; ++n) EXPECT_EQ(rd.record->HeaderDigits.D(n), 0);
      if (st != 0) {
        EXPECT_EQ(rd.record->SourceTotal, 0);
        return with_sources;
      }
      if (rd.record->SourceTotal > 0) ++with_sources;
    }
    ADD_FAILURE() << "the reader did not reach the end";
  } catch (const util::RunStop& stop) {
    EXPECT_EQ(stop.status, util::ExitStatus::kInputConversion);
  }
  return with_sources;
}

TEST(ReadMapData, GarbageFilesNeitherCrashNorOverrun) {
  std::mt19937 rng(20240409);
  auto pick = [&](const std::string& from) { return from[rng() % from.size()]; };
  auto text_of = [&](std::size_t len, const std::string& from) {
    std::string t(len, ' ');
    for (char& c : t) c = pick(from);
    return t;
  };
  // Any bytes at all.
  for (int f = 0; f < 4; ++f) {
    std::string bytes(65536, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() & 0xFF);
    read_whatever(test::write_scratch("garbage.sky", bytes));
  }
  // Lines shaped like headers, data lines and block lines, with random counts (negative, zero,
  // past 256 and past 16 bits), random lengths and now and then a character that does not
  // convert, so that groups, chunks and the ends of files are met at every point.
  const std::string digits = "0123456789     ";
  const std::string hex = "01234567890123456789ABCDEFabcdef";
  const std::string any = "0123456789 -+.EZ\x80";
  int with_sources = 0;
  for (int f = 0; f < 60; ++f) {
    std::vector<std::string> lines;
    while (lines.size() < 400) {
      int type = static_cast<int>(rng() % 5);
      int count = static_cast<int>(rng() % 12) - 3;
      char tc[32];
      std::snprintf(tc, sizeof tc, "%2d%3d", type, count);
      std::string t = tc;
      lines.push_back(" " + t.substr(0, 2) + "  5.1 " + text_of(57, hex) + t.substr(2) +
                      text_of(rng() % 70, digits));
      if (type != 1) continue;
      int data_lines = static_cast<int>(rng() % 6);
      for (int d = 1; d <= data_lines; ++d) {
        int n = rng() % 3 == 0 ? static_cast<int>(rng() % 330) - 10 : static_cast<int>(rng() % 40);
        char nf[16];
        std::snprintf(nf, sizeof nf, "%3d", n);
        char index[16];
        std::snprintf(index, sizeof index, "%2d",
                      rng() % 4 == 0 ? static_cast<int>(rng() % 12) : d);
        lines.push_back("   " + std::string(index) + " " + text_of(19, digits) +
                        text_of(9, digits) + nf + text_of(9, digits));
        // Mostly the announced block lines, sometimes a few more or fewer.
        long blocks = 5L * ((std::max(n, 0) + 25) / 26);
        if (rng() % 5 == 0) blocks += static_cast<long>(rng() % 7) - 3;
        for (long k = 0; k < blocks; ++k) lines.push_back("   " + text_of(rng() % 140, digits));
      }
    }
    std::string text;
    for (std::string& line : lines) {
      if (rng() % 40 == 0) line.resize(rng() % (line.size() + 1));
      if (rng() % 300 == 0 && !line.empty()) line[rng() % line.size()] = pick(any);
      text += line + ((rng() % 2) ? "\n" : "\r\n");
    }
    with_sources += read_whatever(test::write_scratch("garbage_lines.sky", text));
  }
  // The shaped lines do reach the source blocks.
  EXPECT_GT(with_sources, 100);
}

}  // namespace
}  // namespace qorv::input
