// Tests of the qorv-plot command: the bundled example and an archive folder drawn in every format,
// skipped lines, and the exit statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/picture_check.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"
#include "support/xml_check.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSharedTimeNote =
    "qorv-plot: several DVL lines of one station share a time: a DVL line names no bin, the "
    "velocity table (qorv --csv) tells bins apart\n";
constexpr const char* kUsage =
    "\nusage: qorv-plot [-o FILE.svg|.png|.pdf] [--title TEXT] [--kind series|diurnal|map]\n"
    "                 [--quantity vz|vx|vy|vh|az] [--station LIST] [--bin LIST] [--from TIME]\n"
    "                 [--to TIME] [--local-time] FILE-OR-FOLDER...\n"
    "       qorv-plot --kind sky [-o FILE] [--title TEXT] [--at TIME | --from TIME --to TIME]\n"
    "                 SOURCE-TABLE [VELOCITY-TABLE]\n";
using qorv::test::read_file;
using qorv::test::write_file;

// The checks of a picture file by its format: a well-formed SVG document, a PNG of 1600 x 2000
// pixels from signature to end chunk, a one-page PDF from header to end marker.
void expect_valid_picture(const std::string& path) {
  SCOPED_TRACE(path);
  const std::string bytes = read_file(path);
  std::string extension = fs::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".svg") {
    qorv::test::XmlReader reader(bytes);
    const auto root = reader.document();
    ASSERT_NE(root, nullptr) << reader.error();
    EXPECT_EQ(root->name, "svg");
  } else if (extension == ".png") {
    const qorv::test::PngFrame png = qorv::test::png_frame(bytes);
    EXPECT_TRUE(png.whole);
    EXPECT_EQ(png.width, 1600U);
    EXPECT_EQ(png.height, 2000U);
  } else {
    ASSERT_EQ(extension, ".pdf");
    EXPECT_TRUE(qorv::test::pdf_whole(bytes));
    EXPECT_NE(bytes.find("/Count 1"), std::string::npos);
  }
}

class PlotCommand : public ::testing::Test {
 protected:
  // Runs `program` with `args` in the scratch folder; its exit status, stdout and stderr.
  int run(const char* program, const std::string& args, std::string& out, std::string& err) const {
    const std::string cmd = "cd '" + dir_ + "' && '" + program + "' " + args + " >'" + dir_ +
                            "/.out' 2>'" + dir_ + "/.err' </dev/null";
    const int status = std::system(cmd.c_str());
    out = read_file(dir_ + "/.out");
    err = read_file(dir_ + "/.err");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int plot(const std::string& args, std::string& out, std::string& err) const {
    return run(QORV_PLOT_EXE, args, out, err);
  }
  // A bundled example analysed by qorv in the scratch folder with the example settings: its
  // DRIFT.DVL.
  std::string bundled_example(const std::string& station = "KR835") const {
    const std::string examples = std::string(QORV_SOURCE_DIR) + "/examples/";
    write_file(dir_ + "/" + station + ".SKY", read_file(examples + station + ".SKY"));
    write_file(dir_ + "/example.onl", read_file(examples + "example.onl"));
    std::string out, err;
    EXPECT_EQ(run(QORV_EXE, station + " " + station + ".SKY example.onl", out, err), 0) << err;
    return dir_ + "/DRIFT.DVL";
  }
  // The DVL lines of the generated morning (a line a sounding, each a measurement), one per
  // file, as a station archive holds them: names in mixed case, CR LF and LF line ends.
  std::size_t archive(const std::string& folder) const {
    const std::string lines = read_file(bundled_example("SYNTH"));
    fs::create_directory(dir_ + "/" + folder);
    std::istringstream in(lines);
    std::string line;
    std::size_t n = 0;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      ++n;
      char name[32];
      std::snprintf(name, sizeof name, n % 2 == 0 ? "/SYNTH_%03zu.DVL" : "/synth_%03zu.dvl", n);
      write_file(dir_ + "/" + folder + name, line + (n % 3 == 0 ? "\n" : "\r\n"));
    }
    fs::remove(dir_ + "/DRIFT.DVL");
    return n;
  }

  qorv::test::ScratchDir scratch_{"qorv-plot"};
  const std::string dir_ = scratch_.path().string();
};

// The README's picture: the generated morning gives one DVL line a sounding, all drawn.
TEST_F(PlotCommand, GeneratedMorningOfTheReadme) {
  const std::string dvl = bundled_example("SYNTH");
  const std::string lines = read_file(dvl);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 122);
  std::string out, err;
  EXPECT_EQ(plot("-o morning.png '" + dvl + "'", out, err), 0) << err;
  EXPECT_EQ(err, "");
  expect_valid_picture(dir_ + "/morning.png");
}

TEST_F(PlotCommand, BundledExampleInEveryFormat) {
  const std::string dvl = bundled_example();
  std::string out, err;
  EXPECT_EQ(plot("'" + dvl + "'", out, err), 0) << err;
  EXPECT_EQ(out, "drift.svg\n");
  EXPECT_EQ(err, "");
  expect_valid_picture(dir_ + "/drift.svg");
  for (const std::string name : {"drift.png", "drift.pdf", "DRIFT.PNG"}) {
    EXPECT_EQ(plot("-o " + name + " --title 'Drift over the example' '" + dvl + "'", out, err), 0)
        << err;
    EXPECT_EQ(out, name + "\n");
    expect_valid_picture(dir_ + "/" + name);
  }
}

TEST_F(PlotCommand, ArchiveFolderOfOneRecordFiles) {
  const std::size_t files = archive("archive");
  ASSERT_EQ(files, 122U);
  write_file(dir_ + "/archive/notes.txt", "not a DVL file, not read\n");
  std::string out, err;
  for (const std::string name : {"archive.svg", "archive.png", "archive.pdf"}) {
    EXPECT_EQ(plot("-o " + name + " archive", out, err), 0) << err;
    EXPECT_EQ(err, "");
    expect_valid_picture(dir_ + "/" + name);
  }
}

TEST_F(PlotCommand, LineThatIsNotADvlLineIsWarnedAndSkipped) {
  archive("archive");
  write_file(dir_ + "/archive/synth_500.dvl",
             "DVL V2 but cut short\r\n" + read_file(dir_ + "/archive/synth_001.dvl"));
  std::string out, err;
  EXPECT_EQ(plot("-o skipped.png archive", out, err), 0);
  // The file's second line repeats the first file's line: two lines of one time.
  EXPECT_EQ(err, "qorv-plot: archive/synth_500.dvl:1: not a DVL V2 line, skipped\n" +
                     std::string(kSharedTimeNote));
  expect_valid_picture(dir_ + "/skipped.png");
}

// Sector bins in DVL lines: 25 lines of one interval, which a DVL line cannot tell apart. One
// note says so; the velocity table tells them apart.
TEST_F(PlotCommand, DvlLinesOfOneTimeAreNotedOnce) {
  write_file(dir_ + "/SECTORS.DVL",
             read_file(std::string(QORV_SOURCE_DIR) +
                       "/tests/golden/cases/window-sectors/expected/DRIFT.DVL"));
  std::string out, err;
  EXPECT_EQ(plot("SECTORS.DVL", out, err), 0);
  EXPECT_TRUE(err.ends_with(kSharedTimeNote)) << err;
  EXPECT_EQ(err.find(kSharedTimeNote), err.size() - std::string(kSharedTimeNote).size());
  expect_valid_picture(dir_ + "/drift.svg");
}

TEST_F(PlotCommand, ManyBadLinesAreNamedUpToTenThenCounted) {
  std::string garbage;
  for (int i = 0; i < 25; ++i) garbage += "garbage\n";
  write_file(dir_ + "/bad.dvl", garbage + read_file(bundled_example()));
  std::string out, err;
  EXPECT_EQ(plot("bad.dvl", out, err), 0);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 11);
  EXPECT_NE(err.find("qorv-plot: bad.dvl:10: not a DVL V2 line, skipped\n"), std::string::npos);
  EXPECT_TRUE(err.ends_with("qorv-plot: 15 more lines that are not DVL V2 lines skipped\n"));
}

TEST_F(PlotCommand, LinesWithoutAMeasurementAreLeftOutWithOneWarningAFile) {
  // The generated morning as written before the intervals without a solution were left out:
  // zeros in the first two intervals (before the first solution), and the line of the fifth
  // interval repeated in the sixth and seventh (without sources).
  std::istringstream in(read_file(bundled_example("SYNTH")));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
  ASSERT_GT(lines.size(), 10U);
  // Line i with the ten values of line `values`, or zeros.
  auto with_values_of = [&](std::size_t i, std::size_t values) {
    return lines[i].substr(0, 52) + lines[values].substr(52, 100) + lines[i].substr(152);
  };
  auto zeros = [&](std::size_t i) {
    std::string line = lines[i];
    for (std::size_t k = 0; k < 10; ++k) line.replace(52 + 10 * k, 10, "      0.00");
    return line;
  };
  std::string old = zeros(0) + zeros(1);
  std::string measured;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const bool gap = i == 5 || i == 6;
    old += gap ? with_values_of(i, 4) : lines[i];
    if (!gap) measured += lines[i];
  }
  write_file(dir_ + "/day.dvl", old);
  write_file(dir_ + "/measured.dvl", measured);
  write_file(dir_ + "/zeros.dvl", zeros(0) + zeros(1));
  std::string out, err;
  EXPECT_EQ(plot("--title T -o old.svg day.dvl", out, err), 0);
  EXPECT_EQ(err, "qorv-plot: day.dvl: 4 lines repeat the line before and are left out\n");
  EXPECT_EQ(plot("--title T -o measured.svg measured.dvl", out, err), 0);
  EXPECT_EQ(err, "");
  // No point where nothing was measured: the picture of the measured lines alone.
  EXPECT_TRUE(read_file(dir_ + "/old.svg") == read_file(dir_ + "/measured.svg"));
  // Nothing measured: no data.
  EXPECT_EQ(plot("zeros.dvl", out, err), 5);
  EXPECT_EQ(err,
            "qorv-plot: zeros.dvl: 2 lines repeat the line before and are left out\n"
            "qorv-plot: no DVL V2 line in the input carries a measurement\n");
}

// The characters of every <text> element of an SVG, each followed by "|".
void collect_texts(const qorv::test::XmlElement& e, std::string& texts) {
  if (e.name == "text") {
    texts += e.text;
    for (const auto& c : e.children) texts += c.text;
    texts += "|";
    return;
  }
  for (const auto& c : e.children) collect_texts(c, texts);
}
std::string svg_texts(const std::string& svg) {
  qorv::test::XmlReader reader(svg);
  const auto root = reader.document();
  std::string texts;
  if (root != nullptr) collect_texts(*root, texts);
  return texts;
}

// A velocity table of `bins` bins of one station, a row every half hour of a day; `longitude`:
// with the station's position columns.
std::string table(int bins, bool longitude) {
  std::string text = std::string("station,") +
                     (longitude ? "station_lat_deg,station_lon_deg," : "") +
                     "time,bin,vx_mps,vx_sd_mps,vy_mps,vy_sd_mps,az_deg,az_sd_deg,vh_mps,vh_sd_mps,"
                     "vz_mps,vz_sd_mps,coordinates,solutions\r\n";
  for (int i = 0; i < 48; ++i) {
    for (int bin = 1; bin <= bins; ++bin) {
      char row[200];
      std::snprintf(row, sizeof row,
                    "KR835,%s2024-04-08T%02d:%02d:00Z,%d,%d,1,2,1,30,5,%d,1,0.5,0.1,Geo,%d\r\n",
                    longitude ? "33.4,126.3," : "", i / 2, 30 * (i % 2), bin, i - 24 + bin,
                    24 + bin, i % 7 == 3 ? 0 : 50);
      text += row;
    }
  }
  return text;
}

TEST_F(PlotCommand, VelocityTablesAndDvlFilesInEveryKind) {
  const std::string dvl = bundled_example("SYNTH");
  write_file(dir_ + "/bins.csv", table(3, true));
  std::string out, err;
  for (const std::string kind : {"series", "diurnal", "map"}) {
    SCOPED_TRACE(kind);
    const std::string name = kind + ".svg";
    EXPECT_EQ(plot("--kind " + kind + " -o " + name + " bins.csv '" + dvl + "'", out, err), 0)
        << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(out, name + "\n");
    expect_valid_picture(dir_ + "/" + name);
    // Text is text, and the legend names each bin.
    const std::string texts = svg_texts(read_file(dir_ + "/" + name));
    for (const char* bin : {"KR835 bin 1|", "KR835 bin 3|", "SYNTH|"}) {
      EXPECT_NE(texts.find(bin), std::string::npos) << bin << " in " << texts;
    }
  }
  for (const std::string quantity : {"vx", "vy", "vz", "vh", "az"}) {
    EXPECT_EQ(plot("--kind map --quantity " + quantity +
                       " --local-time --station SYNTH -o map.png '" + dvl + "'",
                   out, err),
              0)
        << err;
    expect_valid_picture(dir_ + "/map.png");
  }
}

// A table and DVL lines through pipes: each input is read once, its first line telling which.
TEST_F(PlotCommand, TablesAndDvlLinesThroughPipes) {
  const std::string dvl = bundled_example("SYNTH");
  write_file(dir_ + "/bins.csv", table(2, true));
  const std::string cmd = "cd '" + dir_ + "' && mkfifo table.pipe lines.pipe && " +
                          "{ cat bins.csv > table.pipe & cat '" + dvl + "' > lines.pipe & } && '" +
                          QORV_PLOT_EXE + "' -o pipes.svg table.pipe lines.pipe >.out 2>.err";
  const int status = std::system(cmd.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << read_file(dir_ + "/.err");
  EXPECT_EQ(read_file(dir_ + "/.err"), "");
  const std::string texts = svg_texts(read_file(dir_ + "/pipes.svg"));
  for (const char* series : {"KR835 bin 1|", "KR835 bin 2|", "SYNTH|"}) {
    EXPECT_NE(texts.find(series), std::string::npos) << series << " in " << texts;
  }
}

TEST_F(PlotCommand, ChoicesOfTheCommandLine) {
  write_file(dir_ + "/bins.csv", table(9, true));
  write_file(dir_ + "/old.csv", table(1, false));
  struct Case {
    const char* name;
    std::string args;
    int status;
    std::string err;  // the first line of stderr
  };
  const std::vector<Case> cases = {
      {"nine series", "bins.csv", 2,
       "qorv-plot: 9 series (stations and bins) to draw, at most 8: choose with --station and "
       "--bin"},
      {"eight of them", "--bin 1-8 bins.csv", 0, ""},
      {"a window", "--from 2024-04-08T06:00 --to 2024-04-08T12 --bin 2,4 bins.csv", 0, ""},
      {"local time", "--local-time --bin 1 bins.csv", 0, ""},
      {"local time without longitude", "--local-time old.csv", 2,
       "qorv-plot: --local-time: no longitude for station 'KR835'"},
      {"unknown kind", "--kind pie old.csv", 2,
       "qorv-plot: --kind pie: no such kind of figure (series, diurnal, map)"},
      {"unknown quantity", "--kind map --quantity vq old.csv", 2,
       "qorv-plot: --quantity vq: not vz, vx, vy, vh or az"},
      {"a quantity without a map", "--quantity vx old.csv", 2,
       "qorv-plot: --quantity is for --kind map"},
      {"bad bins", "--bin 0,3 old.csv", 2, "qorv-plot: --bin 0,3: not a list of bins 1..25"},
      {"bad station list", "--station KR835, old.csv", 2, "qorv-plot: --station KR835,: not"},
      {"bad time", "--from 2024-04-31 old.csv", 2, "qorv-plot: --from 2024-04-31: not a UTC"},
      {"to before from", "--from 2024-04-09 --to 2024-04-08 old.csv", 2,
       "qorv-plot: --to 2024-04-08 is not after --from 2024-04-09"},
      {"no station chosen", "--station JJ433 old.csv", 5, "qorv-plot: nothing to draw"},
      {"no time chosen", "--from 2024-04-09 old.csv", 5, "qorv-plot: nothing to draw"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out, err;
    EXPECT_EQ(plot(c.args, out, err), c.status) << err;
    EXPECT_TRUE(err.starts_with(c.err)) << err;
    if (c.status == 2) {
      EXPECT_TRUE(err.ends_with(kUsage)) << err;
    }
    if (c.status == 0) {
      EXPECT_EQ(err, "");
      expect_valid_picture(dir_ + "/drift.svg");
    }
  }
}

TEST_F(PlotCommand, ExitStatuses) {
  const std::string dvl = bundled_example();
  fs::create_directory(dir_ + "/empty");
  fs::create_directory(dir_ + "/em\npty");
  write_file(dir_ + "/garbage.dvl", "garbage\n");
  write_file(dir_ + "/g\x1b.dvl", "garbage\n");
  struct Case {
    const char* name;
    std::string args;
    int status;
    std::string err;  // the first line of stderr
  };
  const std::vector<Case> cases = {
      {"no input", "", 2, "qorv-plot: FILE-OR-FOLDER is required"},
      {"unknown option", "--colour red DRIFT.DVL", 2, "qorv-plot: The following argument"},
      {"an option with a line feed", "\"$(printf -- '--a\\nb')\" DRIFT.DVL", 2,
       "qorv-plot: The following argument was not expected: --a\\nb"},
      // The plotting library would drop the title with a message of its own and go on.
      {"title not UTF-8", "--title \"$(printf 'bad \\377 title')\" DRIFT.DVL", 2,
       "qorv-plot: --title: the text is not valid UTF-8"},
      {"unknown format", "-o drift.jpg DRIFT.DVL", 2,
       "qorv-plot: 'drift.jpg': the picture's name must end in .svg, .png or .pdf"},
      {"missing input", "nothing.dvl", 7,
       "qorv-plot: cannot read 'nothing.dvl': No such file or directory"},
      // Reading the process's own memory from address 0 fails: an I/O error while reading.
      {"input that cannot be read on", "/proc/self/mem", 7,
       "qorv-plot: cannot read '/proc/self/mem': Input/output error"},
      {"no DVL line", "garbage.dvl", 5, "qorv-plot: garbage.dvl:1: not a DVL V2 line, skipped"},
      {"empty folder", "empty", 5, "qorv-plot: 'empty': no *.DVL file in the folder"},
      // A name's control characters are written escaped: the message stays one line.
      {"empty folder named with a line feed", "\"$(printf 'em\\npty')\"", 5,
       "qorv-plot: 'em\\npty': no *.DVL file in the folder"},
      {"no DVL line in a file named with an escape", "\"$(printf 'g\\033.dvl')\"", 5,
       "qorv-plot: g\\x1b.dvl:1: not a DVL V2 line, skipped"},
      {"unknown format named with a tab", "-o \"$(printf 'a\\tb.jpg')\" DRIFT.DVL", 2,
       "qorv-plot: 'a\\tb.jpg': the picture's name must end in .svg, .png or .pdf"},
      {"unwritable picture", "-o no/such/folder.svg DRIFT.DVL", 6,
       "qorv-plot: cannot write 'no/such/folder.svg': No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out, err;
    EXPECT_EQ(plot(c.args, out, err), c.status);
    EXPECT_EQ(out, "");
    EXPECT_TRUE(err.starts_with(c.err)) << err;
    if (c.status == 2) {
      EXPECT_TRUE(err.ends_with(kUsage)) << err;
    }
    if (c.status == 5) {
      EXPECT_TRUE(err.ends_with("qorv-plot: no DVL V2 line in the input\n")) << err;
    }
  }
  EXPECT_FALSE(fs::exists(dir_ + "/drift.svg"));
  std::string out, err;
  EXPECT_EQ(plot("--help", out, err), 0);
  EXPECT_NE(out.find("Exit status: 0 the figure was written"), std::string::npos);
  EXPECT_EQ(plot("--version", out, err), 0);
  EXPECT_TRUE(out.starts_with("qorv-plot ")) << out;
}

// Standard output that cannot take the picture's name (or the help) fails the run: status 6 and
// the reason, as qorv gives them.
TEST_F(PlotCommand, StandardOutputThatFailsIsAWriteFailure) {
  const std::string dvl = bundled_example();
  for (const std::string& args : {"-o full.svg '" + dvl + "'", std::string("--help")}) {
    SCOPED_TRACE(args);
    const std::string cmd = "cd '" + dir_ + "' && '" + QORV_PLOT_EXE + "' " + args +
                            " >/dev/full 2>'" + dir_ + "/.err' </dev/null";
    const int status = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 6);
    EXPECT_EQ(read_file(dir_ + "/.err"),
              "qorv-plot: cannot write the standard output: No space left on device\n");
  }
}

// A picture that cannot be written (a full disk, a folder in its place, standard output full)
// leaves the earlier picture, and the link the user made to it, exactly as they were, with no
// temporary file beside them; one that can is written where the link points.
TEST_F(PlotCommand, FailedWriteLeavesTheEarlierPicture) {
  const std::string dvl = bundled_example();
  fs::create_directory(dir_ + "/pictures");
  fs::create_directory(dir_ + "/folder.svg");
  struct Case {
    const char* name;
    std::string run;  // the shell command around qorv-plot, "%" for it
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"a full disk", "ulimit -f 20; exec % -o linked.png DRIFT.DVL >.out", 6,
       "qorv-plot: cannot write 'linked.png': File too large\n"},
      {"standard output full", "exec % -o linked.png DRIFT.DVL >/dev/full", 6,
       "qorv-plot: cannot write the standard output: No space left on device\n"},
      {"a link to the input",
       "ln -sf DRIFT.DVL to_input.svg; exec % -o to_input.svg DRIFT.DVL >.out", 2,
       "qorv-plot: the picture 'to_input.svg' is the input 'DRIFT.DVL': an output never "
       "overwrites an input\n"},
      {"a folder in its place", "exec % -o folder.svg DRIFT.DVL >.out", 6,
       "qorv-plot: cannot write 'folder.svg': Is a directory\n"},
  };
  const std::string lines = read_file(dvl);
  write_file(dir_ + "/pictures/drift.png", "earlier picture");
  fs::create_symlink("pictures/drift.png", dir_ + "/linked.png");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string cmd = c.run;
    cmd.replace(cmd.find('%'), 1, std::string("'") + QORV_PLOT_EXE + "'");
    cmd = "cd '" + dir_ + "' && (" + cmd + " 2>.err </dev/null)";
    const int status = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status);
    EXPECT_EQ(read_file(dir_ + "/.err"), c.err);
    EXPECT_TRUE(fs::is_symlink(dir_ + "/linked.png"));
    EXPECT_EQ(read_file(dir_ + "/pictures/drift.png"), "earlier picture");
    EXPECT_EQ(read_file(dvl), lines);
    for (const auto& entry : fs::directory_iterator(dir_ + "/pictures")) {
      EXPECT_EQ(entry.path().filename(), "drift.png");
    }
  }
  std::string out, err;
  EXPECT_EQ(plot("-o linked.png DRIFT.DVL", out, err), 0) << err;
  EXPECT_TRUE(fs::is_symlink(dir_ + "/linked.png"));
  expect_valid_picture(dir_ + "/pictures/drift.png");
}

// The sky maps of the bundled example: its source table and velocity table, as the README shows.
TEST_F(PlotCommand, SkyMapsOfTheBundledExample) {
  const std::string examples = std::string(QORV_SOURCE_DIR) + "/examples/";
  write_file(dir_ + "/KR835.SKY", read_file(examples + "KR835.SKY"));
  write_file(dir_ + "/example.onl", read_file(examples + "example.onl"));
  std::string out, err;
  ASSERT_EQ(
      run(QORV_EXE, "--sources src.csv --csv drift.csv KR835 KR835.SKY example.onl", out, err), 0)
      << err;
  EXPECT_EQ(plot("--kind sky src.csv drift.csv", out, err), 0) << err;
  EXPECT_EQ(out, "sky.svg\n");
  EXPECT_EQ(err, "");
  const std::string svg = read_file(dir_ + "/sky.svg");
  expect_valid_picture(dir_ + "/sky.svg");
  // The drift of the DVL line under the map; every source of the example counted.
  qorv::test::XmlReader reader(svg);
  const auto root = reader.document();
  ASSERT_NE(root, nullptr) << reader.error();
  std::vector<std::string> texts;
  const auto collect = [&](const auto& self, const qorv::test::XmlElement& e) -> void {
    if (e.name == "tspan") texts.push_back(e.text);
    for (const auto& c : e.children) self(self, c);
  };
  collect(collect, *root);
  for (const char* text : {"drift 6.18 m/s toward 43°", "362 stored, 3 dropped",
                           "KR835  2024-04-08 16:09:13 to 16:10:55 UT"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
  }
  EXPECT_EQ(plot("--kind sky -o sky.pdf --at 2024-04-08T16:10 src.csv", out, err), 0) << err;
  EXPECT_TRUE(qorv::test::pdf_whole(read_file(dir_ + "/sky.pdf")));

  struct Case {
    const char* name;
    std::string args;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"a time that is no time", "--kind sky --at 16:10 src.csv", 2,
       "qorv-plot: --at 16:10: not a UTC date or time"},
      {"--at and --from", "--kind sky --at 2024-04-08T16:10 --from 2024-04-08T16:00 src.csv", 2,
       "qorv-plot: --at goes without --from and --to"},
      {"three tables", "--kind sky src.csv drift.csv src.csv", 2,
       "qorv-plot: --kind sky reads a source table and a velocity table"},
      {"the velocity table in the place of the source table", "--kind sky drift.csv", 5,
       "qorv-plot: 'drift.csv': not a source table of qorv --sources (no column "
       "'interval_start')"},
      {"before every interval", "--kind sky --at 2024-04-08T16:00 src.csv", 5,
       "qorv-plot: 'src.csv': no interval of the source table is chosen"},
      {"a missing table", "--kind sky nothing.csv", 7,
       "qorv-plot: cannot read 'nothing.csv': No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plot(c.args, out, err), c.status);
    EXPECT_EQ(out, "");
    EXPECT_TRUE(err.starts_with(c.err)) << err;
  }
}

// A stop while the figure is drawn and written (its child process blocked on a FIFO that takes no
// more): status 130 or 143, one line, and the child ended with the run, none left behind.
TEST_F(PlotCommand, StopWhileDrawingEndsTheChildToo) {
  bundled_example("SYNTH");
  ASSERT_EQ(::mkfifo((dir_ + "/pipe.png").c_str(), 0600), 0);
  // Open for reading and writing, the FIFO takes the picture's first 64 KiB and no more.
  const int fifo = ::open((dir_ + "/pipe.png").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(fifo, 0);
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    qorv::test::ProgramProcess plot(QORV_PLOT_EXE, dir_, {"-o", "pipe.png", "DRIFT.DVL"});
    pid_t child = 0;
    plot.signal_when(
        [&child](pid_t pid) {
          const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
          child = std::atoi(read_file(task + "/children").c_str());
          // The child writes, and waits for the FIFO to take more.
          return child > 0 && qorv::test::process_state(child) == 'S' &&
                 qorv::test::bytes_read(pid) > 0;
        },
        signal);
    const qorv::test::ProgramRun end = plot.finish();
    EXPECT_EQ(end.status, 128 + signal);
    EXPECT_EQ(end.out, "");
    EXPECT_EQ(end.err, "qorv-plot: stopped on request; the picture is not written\n");
    ASSERT_GT(child, 0);
    EXPECT_NE(::kill(child, 0), 0);  // reaped: no process of that number left
    // What the FIFO holds is not read; the next run starts on an empty one.
    char drop[65536];
    while (::read(fifo, drop, sizeof drop) > 0) {
    }
  }
  ::close(fifo);
}

}  // namespace
