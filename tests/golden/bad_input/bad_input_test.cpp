// Bad input of every kind, run through the real qorv executable in a scratch directory (exit
// status, stdout, stderr, DRIFT.DVL) and, for the wait on a missing data file, through the driver
// with a fake clock. Every case must end without a crash or a sanitizer report, with its exact
// outcome, and with every DVL line of the velocity intervals finished before the bad point in
// DRIFT.DVL: each case is compared with a run on the good part of the same file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bad_input_support.h"
#include "driver/driver.h"
#include "options/run_options.h"
#include "options/settings_file.h"
#include "support/capture_console.h"
#include "support/fake_clock.h"
#include "support/files.h"
#include "support/null_surface.h"
#include "support/scratch_dir.h"
#include "util/clock.h"
#include "util/console.h"
#include "util/run_stop.h"
#include "util/stop_request.h"

namespace {

namespace fs = std::filesystem;

using qorv::test::fixture;
using qorv::test::good;
using qorv::test::GoodFile;
using qorv::test::kBanner;
using qorv::test::Outcome;
using qorv::test::read_file;
using qorv::test::run_qorv;
using qorv::test::ScratchDir;
using qorv::test::settings;
using qorv::test::text_lines;
using qorv::test::write_file;

// One run of qorv on the given data and settings texts (the names qorv is given: data.sky and
// setup.onl).
// The DRIFT.DVL an earlier run left in the folder: a run that fails leaves it as it is.
const char* const kEarlierDvl = "an earlier run";

Outcome run_on(const std::string& data, const std::string& settings) {
  ScratchDir dir;
  write_file(dir.path() / "data.sky", data);
  write_file(dir.path() / "DRIFT.DVL", std::string(kEarlierDvl) + "\r\n");
  write_file(dir.path() / "setup.onl", settings);
  return run_qorv(dir.path(), {"KR835", "data.sky", "setup.onl"});
}

// The closing line's subcase count, or -1000 when the line is missing.
int closing_subcases(const std::string& out) {
  const std::string key = "  Finishing processing after ";
  std::size_t at = out.rfind(key);
  if (at == std::string::npos) return -1000;
  return std::stoi(out.substr(at + key.size()));
}

bool has_non_number(const std::vector<std::string>& lines) {
  for (const std::string& l : lines) {
    for (const char* bad : {"nan", "NaN", "inf", "Inf", "*****"}) {
      if (l.find(bad) != std::string::npos) return true;
    }
  }
  return false;
}

// ---- Sky-map pieces
// -------------------------------------------------------------------------------

// A header line of group type 1 (the good file's own, with another sounding time and data-line
// count). `time` is the 11 header digits YYDDDHHMMSS.
std::string header(const std::string& time, const std::string& count) {
  std::string h =
      "  1  5.1 24099160913FFFD782050000000500800460427099114207200088010  4 5   4 16350";
  h.replace(9, 11, time);   // columns 10-20
  h.replace(66, 3, count);  // columns 67-69
  return h + "\n";
}
std::string header(const std::string& time, int count) {
  char c[8];
  std::snprintf(c, sizeof c, "%3d", count);
  return header(time, std::string(c));
}

struct Source {
  float x1, x2;
  int amplitude, doppler, error;
};

// A data line at 4.3 MHz and 225 km (inside the good file's span, so the span columns of later DVL
// lines do not change) with its source blocks.
std::string data_line(int index, const std::vector<Source>& sources, int announced = -1) {
  if (announced < 0) announced = static_cast<int>(sources.size());
  char buf[80];
  std::snprintf(buf, sizeof buf, "   %2d  40.0  4.3000 225.0 18  0 24%3d  7  7  0\n", index,
                announced);
  std::string text = buf;
  for (std::size_t k = 0; k < sources.size(); k += 26) {
    std::size_t end = std::min(sources.size(), k + 26);
    std::string l1 = "   ", l2 = "   ", l3 = "   ", l4 = "   ", l5 = "   ";
    for (std::size_t i = k; i < end; ++i) {
      const Source& s = sources[i];
      char f[16];
      std::snprintf(f, sizeof f, "%5.1f", static_cast<double>(s.x1));
      l1 += f;
      std::snprintf(f, sizeof f, "%5.1f", static_cast<double>(s.x2));
      l2 += f;
      std::snprintf(f, sizeof f, "%5d", s.amplitude);
      l3 += f;
      std::snprintf(f, sizeof f, "%5d", s.doppler);
      l4 += f;
      std::snprintf(f, sizeof f, "%5d", s.error);
      l5 += f;
    }
    text += l1 + "\n" + l2 + "\n" + l3 + "\n" + l4 + "\n" + l5 + "\n";
  }
  return text;
}

// Well-spread ordinary sources.
std::vector<Source> ordinary(int n) {
  std::vector<Source> s;
  for (int i = 0; i < n; ++i) {
    float a = static_cast<float>(i % 7) - 3.0F;
    float b = static_cast<float>(i % 5) - 2.0F;
    s.push_back({a, b, 20 + i % 5, 1 + i % 6, 1 + i % 3});
  }
  return s;
}

// A sounding of its own at 16:10:04, between the third and the fourth sounding of the good file.
const char* const kBadTime = "24099161004";

// ---- End-to-end table
// -----------------------------------------------------------------------------

// What the DVL file must hold, compared with the reference run.
enum class Kept {
  // The bad point ends the data like the end of the file: exactly the reference run (the good part
  // before the bad point), stdout included.
  kAsEndOfData,
  // The bad point stops the run: the reference run's lines of the intervals finished before the
  // stop (`extra_lines` of them; the interval in progress at the stop is not finished).
  kAllFinished,
  // The bad part is read and the run goes on: the reference run (the whole good file) with
  // `extra_lines` lines inserted after its first three (the bad sounding's interval). With
  // `same_as`,
  // the run is also exactly the run on that text (the bad part put right), stdout included.
  kGoodAround,
};

struct DataCase {
  std::string name;
  std::string data;       // the file qorv reads
  std::string reference;  // the good part it is compared with
  Kept kept;
  int status = 0;
  std::string err;         // exact stderr
  int extra_lines = 0;     // kGoodAround: DVL lines of the bad sounding; kAllFinished: lines kept
  int extra_subcases = 0;  // kGoodAround: subcases the bad part adds
  std::string same_as = "";
};

std::string line_number_message(long line, const char* what) {
  return "qorv: data.sky:" + std::to_string(line) + ": cannot read the " + what + "\n";
}

std::vector<DataCase> data_cases() {
  const GoodFile& g = good();
  const std::string& head = g.head;
  const std::string& tail = g.tail;
  std::vector<DataCase> cases;
  // A bad sounding of one data line, read as `same` would be when that is given.
  auto around = [&](std::string name, const std::string& bad, const std::string& same = "") {
    cases.push_back({std::move(name), head + bad + tail, g.text, Kept::kGoodAround, 0, "", 1, 1,
                     same.empty() ? "" : head + same + tail});
  };
  // A bad header line where the fourth sounding starts: the run stops there, exit status 3.
  auto stops_at_header = [&](std::string name, const std::string& bad) {
    cases.push_back({std::move(name), head + bad + tail, head, Kept::kAllFinished, 3,
                     line_number_message(g.head_lines + 1, "header line"), 0});
  };

  // A header whose digit column holds a letter that is no hexadecimal digit cannot be read: the
  // run stops there with the line, as at a bad data line.
  stops_at_header("header with a non-hex letter in a digit column",
                  header("24099G61004", 1) + data_line(1, ordinary(3)));
  stops_at_header("header with a letter in the data-line count",
                  header(kBadTime, " 1X") + data_line(1, ordinary(3)));
  // "A" is the hexadecimal digit 10: a day of the year "A99" (1099) is read and processed.
  around("header with the hex letter A in the day of the year",
         header("240A9161004", 1) + data_line(1, ordinary(8)));

  // A letter in a number field of a data line or a block line stops the run with one stderr line
  // naming the file and the line, exit status 3.
  {
    std::string bad = header(kBadTime, 2) + data_line(1, ordinary(3)) +
                      "    2  40.0  4.3000 227.0 18  0 2X  5  7  7  0\n";
    cases.push_back({"data line with a letter in a number field", head + bad + tail, head,
                     Kept::kAllFinished, 3, line_number_message(g.head_lines + 8, "data line"), 2});
  }
  {
    std::string block = data_line(1, ordinary(3));
    block.replace(block.find("   20"), 5, "   2O");  // the amplitude 20 typed with the letter O
    cases.push_back({"block line with a letter in a number field",
                     head + header(kBadTime, 1) + block + tail, head, Kept::kAllFinished, 3,
                     line_number_message(g.head_lines + 5, "source block line"), 1});
  }

  // The file ends inside the source blocks of a data line: that record is not delivered.
  {
    std::string cut = header(kBadTime, 1) + data_line(1, ordinary(3));
    std::size_t third_block_line = 0;
    for (int i = 0; i < 3; ++i) third_block_line = cut.find('\n', third_block_line) + 1;
    cases.push_back({"file ending inside a source block", head + cut.substr(0, third_block_line),
                     head, Kept::kAsEndOfData, 0, ""});
    cases.push_back({"file ending after a header", head + header(kBadTime, 1), head,
                     Kept::kAsEndOfData, 0, ""});
  }

  // 300 sources announced and present: the first 256 are kept, all 60 block lines are read and the
  // next header is found.
  around("a line announcing 300 sources", header(kBadTime, 1) + data_line(1, ordinary(300)),
         header(kBadTime, 1) + data_line(1, ordinary(256)));
  // More sources announced than the blocks hold: the lines after them are taken as block lines, and
  // the next header, which is no block line, stops the run.
  cases.push_back({"a line announcing 300 sources with blocks for 3",
                   head + header(kBadTime, 1) + data_line(1, ordinary(3), 300) + tail, head,
                   Kept::kAllFinished, 3,
                   line_number_message(g.head_lines + 8, "source block line"), 1});
  // A type-1 header with a data-line count of 0 ends its group after its first data line.
  around("type-1 header with count 0", header(kBadTime, 0) + data_line(1, ordinary(8)),
         header(kBadTime, 1) + data_line(1, ordinary(8)));
  around("type-1 header with a negative count", header(kBadTime, -5) + data_line(1, ordinary(8)),
         header(kBadTime, 1) + data_line(1, ordinary(8)));

  // Doppler numbers far beyond the image correction's map (-128..128).
  {
    std::vector<Source> s = ordinary(8);
    s[0].doppler = 200;
    s[1].doppler = -200;
    s[2].doppler = 200;
    s[2].amplitude = 40;  // the strongest echo: its image line lies outside the map
    s[3].doppler = -199;
    around("Doppler numbers of 200 and -200", header(kBadTime, 1) + data_line(1, s));
  }
  // Map coordinates beyond the edge of the map (the sine of the zenith angle above 1) give no
  // arrival direction: those sources are not stored, the others of the line are.
  {
    std::vector<Source> s = ordinary(8);
    for (Source off : std::initializer_list<Source>{{30.0F, 30.0F, 20, 1, 1},
                                                    {-99.9F, 0.0F, 20, 2, 1},
                                                    {0.0F, 999.9F, 20, 3, 1},
                                                    {-99.9F, -99.9F, 20, 4, 1},
                                                    {31.2F, 0.0F, 20, 5, 1}}) {
      s.insert(s.begin() + 2, off);
    }
    around("map coordinates outside the edge", header(kBadTime, 1) + data_line(1, s),
           header(kBadTime, 1) + data_line(1, ordinary(8)));
  }
  // Lines of 10 MB: the text past the layouts is dropped; a blank one where a header is expected is
  // passed over (group type 0), one of letters cannot be read as a header and stops the run.
  {
    std::string data = data_line(1, ordinary(8));
    data.insert(data.find('\n'), std::string(10 << 20, '7'));
    around("a 10 MB line", header(kBadTime, 1) + data + std::string(10 << 20, ' ') + "\n",
           header(kBadTime, 1) + data_line(1, ordinary(8)));
    stops_at_header("a 10 MB line of letters where a header is expected",
                    std::string(10 << 20, 'x') + "\n");
  }
  // CR LF and LF line ends mixed, line by line: the same run as the good file.
  {
    std::string mixed;
    int n = 0;
    for (const std::string& l : text_lines(g.text)) mixed += l + (++n % 2 == 0 ? "\r\n" : "\n");
    cases.push_back({"CR LF and LF mixed", mixed, g.text, Kept::kGoodAround, 0, "", 0, 0, g.text});
  }
  return cases;
}

class BadInputRun : public ::testing::Test {
 protected:
  // The run on a good text with the test settings, once per text and test.
  const Outcome& reference(const std::string& data) {
    auto it = references_.find(data);
    if (it == references_.end()) it = references_.emplace(data, run_on(data, settings())).first;
    return it->second;
  }

 private:
  std::map<std::string, Outcome> references_;
};

TEST_F(BadInputRun, TheGoodFileGivesALineForEachSoundingWithAVelocity) {
  const Outcome& o = reference(good().text);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  // Soundings 2, 3 and 5 give a velocity; 1, 4 and 6 none, and no line.
  EXPECT_EQ(o.dvl.size(), 3U);
  EXPECT_EQ(closing_subcases(o.out), 384);
  const Outcome& head = reference(good().head);
  EXPECT_EQ(head.status, 0);
  ASSERT_EQ(head.dvl.size(), 2U);
  // The second sounding is finished by the third in both runs: the same line.
  EXPECT_EQ(head.dvl[0], o.dvl[0]);
}

TEST_F(BadInputRun, BadSkyMapInput) {
  for (const DataCase& c : data_cases()) {
    SCOPED_TRACE(c.name);
    const Outcome& ref = reference(c.reference);
    ASSERT_EQ(ref.status, 0);
    ASSERT_FALSE(ref.dvl.empty());
    Outcome o = run_on(c.data, settings());
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.err, c.err);
    EXPECT_TRUE(o.out.rfind(kBanner, 0) == 0) << o.out;
    EXPECT_TRUE(o.has_dvl);
    EXPECT_FALSE(has_non_number(o.dvl));
    switch (c.kept) {
      case Kept::kAsEndOfData:
        EXPECT_EQ(o.out, ref.out);
        EXPECT_EQ(o.dvl, ref.dvl);
        break;
      case Kept::kAllFinished: {
        // The run stops: no closing line; what it printed is what the good part printed up to
        // there; the report of the run before stays as it was.
        EXPECT_EQ(closing_subcases(o.out), -1000);
        EXPECT_EQ(ref.out.compare(0, o.out.size(), o.out), 0) << o.out;
        ASSERT_LE(static_cast<std::size_t>(c.extra_lines), ref.dvl.size());
        EXPECT_EQ(o.dvl, std::vector<std::string>{kEarlierDvl});
        break;
      }
      case Kept::kGoodAround: {
        EXPECT_EQ(closing_subcases(o.out), closing_subcases(ref.out) + c.extra_subcases);
        std::vector<std::string> without_bad = o.dvl;
        // The bad sounding's line follows the lines of the good file's first soundings.
        const std::size_t at = c.extra_lines == 0 ? 0 : reference(good().head).dvl.size();
        ASSERT_GE(without_bad.size(), at + static_cast<std::size_t>(c.extra_lines));
        without_bad.erase(without_bad.begin() + static_cast<std::ptrdiff_t>(at),
                          without_bad.begin() + static_cast<std::ptrdiff_t>(at) + c.extra_lines);
        EXPECT_EQ(without_bad, ref.dvl);
        if (!c.same_as.empty()) {
          const Outcome& same = reference(c.same_as);
          EXPECT_EQ(o.out, same.out);
          EXPECT_EQ(o.dvl, same.dvl);
        }
        break;
      }
    }
  }
}

// Binary garbage of about `size` bytes from a fixed seed: every byte value, NULs and lone CRs
// included; every fourth line starts with "*" and holds a "<" and a ">" so that the entry parser
// sees it. With `entry_codes`, those lines carry a three-digit code: a numeric entry from 1 to 200
// (but never 101, the processing mode, which the caller sets) or a text entry from 301 to 999.
std::string garbage(std::size_t size, std::uint32_t seed, bool entry_codes = false) {
  std::string g;
  std::uint32_t x = seed;
  auto next = [&x] {
    x = x * 1103515245U + 12345U;
    return static_cast<char>((x >> 16) & 0xFFU);
  };
  int line = 0;
  while (g.size() < size) {
    std::string l;
    const std::size_t length = static_cast<std::size_t>(static_cast<unsigned char>(next()));
    for (std::size_t i = 0; i < length; ++i) {
      char c = next();
      l += c == '\n' ? '\r' : c;
    }
    if (entry_codes && !l.empty() && l[0] == '*') l[0] = '#';  // only the chosen lines are entries
    if (++line % 4 == 0 && l.size() > 10) {
      l[0] = '*';
      l[5 + static_cast<unsigned char>(l[1]) % 3] = '<';
      l[9] = '>';
      if (entry_codes) {
        int pick = static_cast<unsigned char>(l[2]) * 256 + static_cast<unsigned char>(l[3]);
        int code = pick % 2 == 0 ? 1 + pick / 2 % 200 : 301 + pick / 2 % 699;
        if (code == 101) code = 390;
        char digits[8];
        std::snprintf(digits, sizeof digits, "%03d", code);
        l.replace(1, 3, digits);
      }
    }
    g += l + "\n";
  }
  return g;
}

TEST_F(BadInputRun, BadSettingsFile) {
  const Outcome& g = reference(good().text);
  ASSERT_EQ(g.status, 0);
  const std::string after_banner = g.out.substr(std::string(kBanner).size());
  struct Case {
    const char* name;
    std::string line;
    int code;  // of the error line
  };
  const Case kCases[] = {
      {"settings line without >", "*120 grid step <10", 120},
      {"settings line without <", "*101 Processing mode 1", 101},
      {"> beyond column 79", "*120 grid step <" + std::string(70, ' ') + "10>", 120},
      {"entry past 200: code 250", "*250 <5>", 250},
      {"entry past 200: a list", "*199 <1, 2, 3>", 199},
      {"entry past 200: a digit string", "*196 <123456>", 196},
      {"40-digit value", "*120 <" + std::string("1234567890123456789012345678901234567890") + ">",
       120},
      {"40 decimal digits", "*138 <3." + std::string(40, '7') + ">", 138},
      {"code of non-digits", "*\x01\x02\x03 <1>", -5205},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Reading ends at the faulty entry: the entry after it, which would skip the pass, is not read.
    Outcome o = run_on(good().text, settings() + c.line + "\n*101 processing mode: none <0>\n");
    char error[64];
    std::snprintf(error, sizeof error, "  ****INPUT FIELD ERROR AT CODE %5d\n", c.code);
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, kBanner + std::string(error) + after_banner);
    EXPECT_EQ(o.dvl, g.dvl);
  }
}

TEST_F(BadInputRun, MissingSettingsFile) {
  ScratchDir dir;
  write_file(dir.path() / "data.sky", good().text);
  Outcome o = run_qorv(dir.path(), {"KR835", "data.sky", "nothere.onl"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, kBanner);
  EXPECT_EQ(o.err,
            "qorv: cannot open the settings file 'nothere.onl': No such file or directory\n");
  EXPECT_FALSE(o.has_dvl);
}

TEST_F(BadInputRun, BinaryGarbageSettings) {
  // Raw garbage: its first line starting with "*" has no digits for a code, so reading ends there
  // with the error line; no line is an entry ("*" and three digits), so the run stops there.
  for (std::uint32_t seed : {1U, 2U, 3U, 4U}) {
    SCOPED_TRACE(seed);
    Outcome o = run_on(good().text, garbage(16384, seed));
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err,
              "qorv: 'setup.onl' holds no settings entries (several data files need -s "
              "SETTINGS)\n");
    EXPECT_EQ(o.out.rfind(kBanner + std::string("  ****INPUT FIELD ERROR AT CODE "), 0), 0U)
        << o.out;
    EXPECT_EQ(closing_subcases(o.out), -1000) << o.out;
    EXPECT_EQ(o.dvl, std::vector<std::string>{kEarlierDvl});
  }
  // Garbage values under real codes, read to the end of the file: the menu checks and the run
  // values take whatever lands in the table, and one pass runs over the good file.
  for (std::uint32_t seed = 1; seed <= 16; ++seed) {
    SCOPED_TRACE(seed);
    Outcome o = run_on(good().text, "*101 <2>\n" + garbage(16384, seed, true));
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out.find("INPUT FIELD ERROR"), std::string::npos);
    EXPECT_NE(closing_subcases(o.out), -1000) << o.out;
  }
}

TEST_F(BadInputRun, DataWithoutRecordsStopsTheRunWithoutALine) {
  // An empty file, blank lines, a header without its data line, a folder: the pass reads no sky-map
  // record and leaves the DRIFT.DVL of the run before as it was; the run ends with exit status 5.
  const std::vector<std::pair<const char*, std::string>> kCases = {
      {"empty file", ""},
      {"blank lines and an end-of-file mark", "\n  \t\r\n \n\x1A"},
      {"a header alone", header(kBadTime, 1)},
      {"a folder", ""},
  };
  for (const auto& [name, data] : kCases) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    if (std::string(name) == "a folder") {
      fs::create_directory(dir.path() / "data.sky");
    } else {
      write_file(dir.path() / "data.sky", data);
    }
    write_file(dir.path() / "setup.onl", settings());
    write_file(dir.path() / "DRIFT.DVL", std::string(kEarlierDvl) + "\r\n");
    for (const char* threads : {"1", "4"}) {
      Outcome o = run_qorv(dir.path(), {"--threads", threads, "KR835", "data.sky", "setup.onl"});
      EXPECT_EQ(o.signal, 0);
      EXPECT_EQ(o.status, 5);
      EXPECT_EQ(o.err, "qorv: no sky-map records in 'data.sky'\n");
      EXPECT_EQ(o.out, std::string(kBanner) + " \n");
      EXPECT_EQ(o.dvl, std::vector<std::string>{kEarlierDvl});
    }
  }
}

TEST_F(BadInputRun, AVelocityTableThatCannotBeWrittenStopsTheRun) {
  // --csv into a folder that is not there, or onto a folder: one line naming the file, status 6,
  // before anything is analysed.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> kCases = {
      {{"--csv", "no/such/folder/t.csv"},
       "qorv: cannot write 'no/such/folder/t.csv': No such file or directory\n"},
      {{"--csv", "taken"}, "qorv: cannot write 'taken': Is a directory\n"},
      {{"-o", "out", "--csv", "taken"}, "qorv: cannot write 'out/taken': Is a directory\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.err);
    ScratchDir dir;
    write_file(dir.path() / "data.sky", good().text);
    write_file(dir.path() / "setup.onl", settings());
    fs::create_directories(dir.path() / "taken");
    fs::create_directories(dir.path() / "out/taken");
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"KR835", "data.sky", "setup.onl"});
    const Outcome o = run_qorv(dir.path(), args);
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 6);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(closing_subcases(o.out), -1000);  // no pass was made
  }
  // A relative name goes into the -o folder, beside the DVL file.
  ScratchDir dir;
  write_file(dir.path() / "data.sky", good().text);
  write_file(dir.path() / "setup.onl", settings());
  const Outcome o =
      run_qorv(dir.path(), {"-o", "out", "--csv", "t.csv", "KR835", "data.sky", "setup.onl"});
  EXPECT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> rows = text_lines(read_file(dir.path() / "out/t.csv"));
  ASSERT_FALSE(rows.empty());
  EXPECT_TRUE(rows[0].starts_with("station,station_lat_deg,station_lon_deg,time,bin,"));
  // A row for each of the six soundings, with or without a velocity.
  EXPECT_EQ(rows.size(), 7U);
  EXPECT_EQ(text_lines(read_file(dir.path() / "out/DRIFT.DVL")).size(), 3U);
}

// ---- The wait for a missing data file
// -------------------------------------------------------------

TEST_F(BadInputRun, MissingDataFileIsAwaitedWithOneLineOnStderr) {
  // The real program says once what it waits for, then waits until it is stopped; nothing is
  // created meanwhile.
  ScratchDir dir;
  write_file(dir.path() / "setup.onl", settings());
  Outcome o = run_qorv(dir.path(), {"KR835", "data.sky", "setup.onl"}, /*interrupt=*/true);
  EXPECT_EQ(o.signal, 0);
  EXPECT_EQ(o.status, 130);
  EXPECT_EQ(o.err,
            "qorv: waiting for the data file 'data.sky' (looking again every 2 minutes; Ctrl-C "
            "stops)\n");
  EXPECT_EQ(o.out, kBanner + std::string(qorv::util::kStoppedMessage) + "\n");
  EXPECT_FALSE(o.has_dvl);
  EXPECT_FALSE(fs::exists(dir.path() / "data.sky"));
  EXPECT_LT(o.seconds, 10.0);
}

// The fake clock, watched: every sleep is noted with what the console held at that moment, and the
// sleep that follows look `create_after_look` writes the data file.
class WatchedClock final : public qorv::util::Clock {
 public:
  WatchedClock(const qorv::test::CaptureConsole& console, int create_after_look)
      : console_(console), create_after_look_(create_after_look) {}
  int seconds_of_day() override { return fake_.seconds_of_day(); }
  void sleep_seconds(int seconds) override {
    fake_.sleep_seconds(seconds);
    sleeps.push_back(seconds);
    printed.push_back(console_.out());
    if (static_cast<int>(sleeps.size()) == create_after_look_) write_file("data.sky", good().text);
  }
  std::vector<int> sleeps;
  std::vector<std::string> printed;  // the console at each sleep

 private:
  qorv::test::FakeClock fake_{3600};
  const qorv::test::CaptureConsole& console_;
  int create_after_look_;
};

// Runs the driver in a scratch directory as the program entry would, with the given clock.
struct DriverRun {
  qorv::test::CaptureConsole console;
  std::vector<std::string> dvl;
  void run(qorv::util::Clock& clock) {
    qorv::test::NullSurface surface;
    auto ctx = std::make_unique<qorv::driver::RunContext>(console, clock, surface);
    ctx->ids.StationCode = "KR835";
    ctx->ids.DataFileName = "data.sky";
    qorv::options::INPUT(fs::path(QORV_TEST_DATA) / "drift.onl", ctx->opts, console);
    qorv::options::READINPUT(ctx->opts, console);
    qorv::driver::VEL(*ctx);
    ctx.reset();  // closes the report file
    dvl = text_lines(read_file("DRIFT.DVL"));
  }
};

TEST_F(BadInputRun, MissingDataFileWaitsInTwoMinuteStepsWithTheFakeClock) {
  qorv::util::set_stop_requested(false);
  const Outcome& g = reference(good().text);
  const std::string after_banner = g.out.substr(std::string(kBanner).size());
  // The file appears during the wait after look 1, 2 or 3 and is found at the next look; a file
  // made 3 minutes after the first look is found at the third look, 4 minutes after the first.
  for (int look : {1, 2, 3}) {
    SCOPED_TRACE(look);
    qorv::test::InScratchDir in_dir;
    DriverRun r;
    WatchedClock clock(r.console, look);
    r.run(clock);
    EXPECT_EQ(clock.sleeps, std::vector<int>(static_cast<std::size_t>(look), 120));
    // Nothing is printed on the console while waiting; the wait is told once, on stderr.
    EXPECT_EQ(clock.printed, std::vector<std::string>(static_cast<std::size_t>(look), ""));
    EXPECT_EQ(r.console.err(),
              "qorv: waiting for the data file 'data.sky' (looking again every 2 minutes; Ctrl-C "
              "stops)\n");
    // Then the run is the run of the program on the file that was there from the start.
    EXPECT_EQ(r.console.out(), after_banner);
    EXPECT_EQ(r.dvl, g.dvl);
  }
}

}  // namespace
