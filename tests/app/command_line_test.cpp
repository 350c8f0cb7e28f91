// The qorv command line end to end: every option and usage error, the legacy forms, several data
// files and folders read as one stream, the output folder and --no-wait. Runs the real executable
// on two real station files in a scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using qorv::test::ProgramRun;
using qorv::test::read_file;
using qorv::test::ScratchDir;
using qorv::test::write_file;

const std::string kBanner = " qorv ver " QORV_VERSION " \n";
const std::string kFormat = " FORMAT: qorv URSIc [data.sky] [setup.onl]\n";
const std::string kUsage =
    "usage: qorv [options] URSI-code [data file] [settings file]\n"
    "       qorv [options] -s SETTINGS URSI-code DATA...\n";
// The two real station files (16:09:13 and 16:21:13) and their settings.
const fs::path kRealFirst = fs::path(QORV_SOURCE_DIR) / "tests/input/data/KR835_2024099160913.SKY";
const fs::path kRealSecond = fs::path(QORV_SOURCE_DIR) / "tests/input/data/KR835_2024099162113.SKY";
const fs::path kRealSettings = fs::path(QORV_SOURCE_DIR) / "tests/golden/real/setup.onl";

ProgramRun run(const fs::path& dir, const std::vector<std::string>& args) {
  return qorv::test::run_program(QORV_EXE, dir, args);
}

// The names in a folder.
std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// A scratch folder holding the settings (setup.onl) and the two station files as a.sky and
// b.sky, the first without the line end of its last line.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    first_ = read_file(kRealFirst);
    ASSERT_TRUE(first_.ends_with("\n"));
    first_.pop_back();
    if (first_.ends_with("\r")) first_.pop_back();
    second_ = read_file(kRealSecond);
    write_file(dir_ / "a.sky", first_);
    write_file(dir_ / "b.sky", second_);
    write_file(dir_ / "setup.onl", read_file(kRealSettings));
  }

  // The outputs of the legacy form on `data`, the concatenation asked for, in a folder of its own.
  struct Reference {
    std::string out;
    std::string dvl;
  };
  Reference reference(const std::string& data, const std::string& settings_extra = "") {
    ScratchDir ref("reference");
    write_file(ref / "all.sky", data);
    write_file(ref / "setup.onl", read_file(kRealSettings) + settings_extra);
    const ProgramRun r = run(ref.path(), {"--threads", "1", "KR835", "all.sky", "setup.onl"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string report = fs::exists(ref / "DRIFT.DVL") ? "DRIFT.DVL" : "PRN";
    return {r.out, read_file(ref / report)};
  }
  // The concatenation of the two files, the missing line end put in.
  std::string both() const { return first_ + "\n" + second_; }

  ScratchDir dir_{"cmdline"};
  std::string first_;
  std::string second_;
};

TEST_F(CommandLine, OptionsUsageErrorsAndTheLegacyForms) {
  const std::string a_dvl = reference(first_).dvl;
  const std::string long_name(1001, 'x');
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;   // exact; "*" for a run that writes its DVL lines (compared with `dvl`)
    std::string err;   // exact
    bool dvl = false;  // DRIFT.DVL must be that of the legacy run on a.sky
  } cases[] = {
      // No argument, or options alone: the banner and the usage line.
      {{}, 0, kBanner + kFormat, ""},
      {{"--threads", "2"}, 0, kBanner + kFormat, ""},
      {{"--version"}, 0, "qorv " QORV_VERSION "\n", ""},
      {{"-V"}, 0, "qorv " QORV_VERSION "\n", ""},
      // The legacy forms, with every option.
      {{"KR835", "a.sky", "setup.onl"}, 0, "*", "", true},
      {{"-j", "3", "KR835", "a.sky", "setup.onl"}, 0, "*", "", true},
      {{"--threads=1", "KR835", "a.sky", "setup.onl"}, 0, "*", "", true},
      {{"--no-wait", "KR835", "a.sky", "setup.onl"}, 0, "*", "", true},
      {{"--csv", "velocities.csv", "KR835", "a.sky", "setup.onl"}, 0, "*", "", true},
      {{"-s", "setup.onl", "KR835", "a.sky"}, 0, "*", "", true},
      {{"--settings=setup.onl", "-j4", "KR835", "a.sky"}, 0, "*", "", true},
      // "--" ends the options: the station code may then start with "-".
      {{"--no-wait", "--", "-KR83", "nosuch.sky", "setup.onl", "--threads"},
       5,
       kBanner + "    Station URSI Code: -KR83\n"
                 "  Input datafile name: nosuch.sky                    \n"
                 "        Settings file: setup.onl                     \n"
                 " ****Rest of input parameters are ignored\n",
       "qorv: no data file 'nosuch.sky'\n"},
      // Usage errors: one line naming the fault, the usage, exit status 2, nothing run.
      {{"--bogus", "KR835"}, 2, "", "qorv: unknown option '--bogus'\n" + kUsage},
      {{"-x", "KR835", "a.sky"}, 2, "", "qorv: unknown option '-x'\n" + kUsage},
      {{"--thread", "2", "KR835"}, 2, "", "qorv: unknown option '--thread'\n" + kUsage},
      {{"--threads"}, 2, "", "qorv: option '--threads' needs a value\n" + kUsage},
      {{"-s"}, 2, "", "qorv: option '--settings' needs a value\n" + kUsage},
      // After the station code nothing is an option: the data file "-o".
      {{"--no-wait", "KR835", "-o", "setup.onl"}, 5, kBanner, "qorv: no data file '-o'\n"},
      {{"-o"}, 2, "", "qorv: option '--output-dir' needs a value\n" + kUsage},
      {{"--csv"}, 2, "", "qorv: option '--csv' needs a value\n" + kUsage},
      {{"--threads", "0", "KR835"},
       2,
       "",
       "qorv: --threads '0' is not a thread count from 1 to 64\n" + kUsage},
      {{"-j", "65", "KR835"},
       2,
       "",
       "qorv: --threads '65' is not a thread count from 1 to 64\n" + kUsage},
      {{"--threads=0x4", "KR835"},
       2,
       "",
       "qorv: --threads '0x4' is not a thread count from 1 to 64\n" + kUsage},
      {{"-s", "setup.onl", "KR835", "a.sky", "--no-wait"},
       2,
       "",
       "qorv: options go before the URSI code: '--no-wait'\n" + kUsage},
      // A data file in the place of the settings file.
      {{"KR835", "a.sky", "b.sky"},
       2,
       kBanner,
       "qorv: 'b.sky' holds no settings entries (several data files need -s SETTINGS)\n"},
      // Missing data: not waited for with --no-wait or in a list.
      {{"--no-wait", "KR835", "nosuch.sky", "setup.onl"},
       5,
       kBanner,
       "qorv: no data file 'nosuch.sky'\n"},
      {{"-s", "setup.onl", "KR835", "a.sky", "nosuch.sky"},
       5,
       kBanner,
       "qorv: no data file 'nosuch.sky'\n"},
      {{"-s", "setup.onl", "--no-wait", "KR835", "nosuch"},
       5,
       kBanner,
       "qorv: no data file 'nosuch'\n"},
      // Arguments beyond the 1000-character buffer.
      {{"KR835", long_name}, 4, "", "qorv: argument 2 is longer than 1000 characters\n"},
      {{"-s", "setup.onl", "KR835", "a.sky", long_name},
       4,
       "",
       "qorv: argument 3 is longer than 1000 characters\n"},
      {{"-o", long_name, "KR835"},
       4,
       "",
       "qorv: the value of --output-dir is longer than 1000 characters\n"},
      {{"KR835", "a.sky", "setup.onl", long_name}, 0, "*", "", true},  // echoed, not used
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += " " + a.substr(0, 30);
    SCOPED_TRACE("qorv" + line);
    fs::remove(dir_ / "DRIFT.DVL");
    const ProgramRun r = run(dir_.path(), c.args);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    if (c.out == "*") {
      EXPECT_TRUE(r.out.starts_with(kBanner)) << r.out;
    } else {
      EXPECT_EQ(r.out, c.out);
    }
    if (c.dvl) {
      EXPECT_EQ(qorv::test::read_file_or_empty(dir_ / "DRIFT.DVL"), a_dvl);
    } else if (c.status != 0) {
      EXPECT_FALSE(fs::exists(dir_ / "DRIFT.DVL"));
    }
    // Nothing but the report is ever left in the folder (no folder made for a usage error).
    std::set<std::string> names = names_in(dir_.path());
    names.erase("DRIFT.DVL");
    // --csv FILE: the velocity table, its header row first.
    if (names.erase("velocities.csv") > 0) {
      EXPECT_TRUE(qorv::test::read_file(dir_ / "velocities.csv")
                      .starts_with("station,station_lat_deg,station_lon_deg,time,bin,"));
      fs::remove(dir_ / "velocities.csv");
    }
    EXPECT_EQ(names, (std::set<std::string>{"a.sky", "b.sky", "setup.onl"}));
  }
}

TEST_F(CommandLine, HelpListsEveryOptionAndTheExitStatuses) {
  for (const char* option : {"-h", "--help"}) {
    const ProgramRun r = run(dir_.path(), {option});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.starts_with(kUsage));
    for (const char* text : {"-s, --settings FILE", "-o, --output-dir DIR", "--no-wait",
                             "-j, --threads N", "-h, --help", "-V, --version", "\n  0 ", "\n  2 ",
                             "\n  3 ", "\n  4 ", "\n  5 ", "\n  70 "}) {
      EXPECT_NE(r.out.find(text), std::string::npos) << text;
    }
  }
}

TEST_F(CommandLine, SeveralFilesAndFoldersReadAsTheirConcatenation) {
  // A folder of station files (upper- and lower-case extensions, other files beside them); the
  // first file has no line end on its last line.
  fs::create_directories(dir_ / "day/sub");
  write_file(dir_ / "day/KR835_2024099162113.sky", second_);
  write_file(dir_ / "day/KR835_2024099160913.SKY", first_);
  write_file(dir_ / "day/notes.txt", "not a sky map\n");
  write_file(dir_ / "day/sub/KR835_2024099170000.SKY", first_);  // not read: not recursive
  // The DVL file and, with list mode off, the printed report.
  for (const std::string& extra : {std::string(), std::string("*130 report on PRN <0>\n")}) {
    SCOPED_TRACE(extra.empty() ? "DRIFT.DVL" : "PRN");
    write_file(dir_ / "setup.onl", read_file(kRealSettings) + extra);
    const Reference ref = reference(both(), extra);
    const Reference twice = reference(both() + first_ + "\n", extra);
    struct Case {
      std::vector<std::string> data;
      const Reference& expected;
    } cases[] = {
        {{"a.sky", "b.sky"}, ref},
        {{"day"}, ref},
        {{"day/"}, ref},
        {{"day", "a.sky"}, twice},
    };
    for (const Case& c : cases) {
      for (const char* threads : {"1", "4"}) {
        std::vector<std::string> args{"-s", "setup.onl", "-j", threads, "-o", "out", "KR835"};
        args.insert(args.end(), c.data.begin(), c.data.end());
        SCOPED_TRACE(c.data.front() + (c.data.size() > 1 ? " " + c.data.back() : "") + " -j " +
                     threads);
        fs::remove_all(dir_ / "out");
        const ProgramRun r = run(dir_.path(), args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.expected.out);
        EXPECT_EQ(read_file(dir_ / "out" / (extra.empty() ? "DRIFT.DVL" : "PRN")), c.expected.dvl);
      }
    }
  }
}

TEST_F(CommandLine, ALineThatCannotBeReadIsNamedByItsOwnFileAndLine) {
  // Line 5 of the second file: a letter in the range of a data line.
  std::string bad = second_;
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) at = bad.find('\n', at) + 1;
  const std::size_t end = bad.find('\n', at);
  ASSERT_NE(bad.substr(at, end - at).find(" 40.0 "), std::string::npos) << bad.substr(at, 50);
  bad[at + 21] = 'X';
  write_file(dir_ / "b.sky", bad);
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(threads);
    const ProgramRun r =
        run(dir_.path(), {"-j", threads, "-s", "setup.onl", "KR835", "a.sky", "b.sky"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "qorv: b.sky:5: cannot read the data line\n");
  }
}

TEST_F(CommandLine, TheOutputFolderTakesEveryOutputFile) {
  // DRIFT.DVL, PRN and the screen plots: each in the folder (made with its parents), the same
  // bytes as a run in the working folder, and nothing written beside the inputs.
  struct Case {
    const char* name;
    std::string extra;
    std::vector<std::string> outputs;
  } cases[] = {
      {"DVL", "", {"DRIFT.DVL"}},
      {"PRN", "*130 report on PRN <0>\n", {"PRN"}},
      {"plots", "*103 screen plots <1>\n*134 interval mode <2>\n", {"DRIFT.DVL", "PLOT0001.SVG"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir_ / "setup.onl", read_file(kRealSettings) + c.extra);
    fs::remove_all(dir_ / "archive");
    const ProgramRun in_folder =
        run(dir_.path(), {"-o", "archive/KR835/099", "KR835", "a.sky", "setup.onl"});
    EXPECT_EQ(in_folder.status, 0) << in_folder.err;
    EXPECT_EQ(names_in(dir_.path()),
              (std::set<std::string>{"a.sky", "archive", "b.sky", "setup.onl"}));
    const fs::path out = dir_ / "archive/KR835/099";
    std::set<std::string> expected(c.outputs.begin(), c.outputs.end());
    EXPECT_EQ(names_in(out), expected);

    ScratchDir here("here");
    fs::copy(dir_ / "a.sky", here / "a.sky");
    fs::copy(dir_ / "setup.onl", here / "setup.onl");
    const ProgramRun in_place = run(here.path(), {"KR835", "a.sky", "setup.onl"});
    EXPECT_EQ(in_place.out, in_folder.out);
    for (const std::string& name : c.outputs)
      EXPECT_EQ(read_file(out / name), read_file(here / name)) << name;
  }
  // A folder that cannot be made: exit status 6, before any output.
  write_file(dir_ / "setup.onl", read_file(kRealSettings));
  write_file(dir_ / "taken", "");
  const ProgramRun r = run(dir_.path(), {"-o", "taken", "KR835", "a.sky", "setup.onl"});
  EXPECT_EQ(r.status, 6);
  EXPECT_TRUE(r.err.starts_with("qorv: cannot make the output folder 'taken': ")) << r.err;
  fs::remove(dir_ / "taken");
}

TEST_F(CommandLine, AFolderWithoutSkyFilesHasNoRecords) {
  fs::create_directory(dir_ / "empty-day");
  const ProgramRun r = run(dir_.path(), {"-s", "setup.onl", "-o", "out", "KR835", "empty-day"});
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.err, "qorv: no sky-map records in 'empty-day'\n");
  EXPECT_FALSE(fs::exists(dir_ / "out/DRIFT.DVL"));
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

}  // namespace
