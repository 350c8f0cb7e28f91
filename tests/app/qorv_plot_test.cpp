// Tests of the qorv-plot command: the bundled example and an archive folder drawn in every format,
// skipped lines, and the exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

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
#include "support/scratch_dir.h"
#include "support/xml_check.h"

namespace {

namespace fs = std::filesystem;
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
  // The lines of the reference case with 250 DVL lines, one per file, as a station archive holds
  // them: names in mixed case, CR LF and LF line ends.
  std::size_t archive(const std::string& folder) const {
    const std::string lines = read_file(std::string(QORV_SOURCE_DIR) +
                                        "/tests/golden/cases/window-sectors/expected/DRIFT.DVL");
    fs::create_directory(dir_ + "/" + folder);
    std::istringstream in(lines);
    std::string line;
    std::size_t n = 0;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      ++n;
      char name[32];
      std::snprintf(name, sizeof name, n % 2 == 0 ? "/TST01_%03zu.DVL" : "/tst01_%03zu.dvl", n);
      write_file(dir_ + "/" + folder + name, line + (n % 3 == 0 ? "\n" : "\r\n"));
    }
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
  ASSERT_EQ(files, 250U);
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
  write_file(dir_ + "/archive/tst01_500.dvl",
             "DVL V2 but cut short\r\n" + read_file(dir_ + "/archive/tst01_001.dvl"));
  std::string out, err;
  EXPECT_EQ(plot("-o skipped.png archive", out, err), 0);
  EXPECT_EQ(err, "qorv-plot: archive/tst01_500.dvl:1: not a DVL V2 line, skipped\n");
  expect_valid_picture(dir_ + "/skipped.png");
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

TEST_F(PlotCommand, ExitStatuses) {
  const std::string dvl = bundled_example();
  fs::create_directory(dir_ + "/empty");
  write_file(dir_ + "/garbage.dvl", "garbage\n");
  struct Case {
    const char* name;
    std::string args;
    int status;
    std::string err;  // the first line of stderr
  };
  const std::vector<Case> cases = {
      {"no input", "", 2, "qorv-plot: DVL-FILE-OR-FOLDER is required"},
      {"unknown option", "--colour red DRIFT.DVL", 2, "qorv-plot: The following argument"},
      {"unknown format", "-o drift.jpg DRIFT.DVL", 2,
       "qorv-plot: 'drift.jpg': the picture's name must end in .svg, .png or .pdf"},
      {"missing input", "nothing.dvl", 7,
       "qorv-plot: cannot read 'nothing.dvl': No such file or directory"},
      // Reading the process's own memory from address 0 fails: an I/O error while reading.
      {"input that cannot be read on", "/proc/self/mem", 7,
       "qorv-plot: cannot read '/proc/self/mem': Input/output error"},
      {"no DVL line", "garbage.dvl", 5, "qorv-plot: garbage.dvl:1: not a DVL V2 line, skipped"},
      {"empty folder", "empty", 5, "qorv-plot: 'empty': no *.DVL file in the folder"},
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
      EXPECT_TRUE(err.ends_with(
          "\nusage: qorv-plot [-o FILE.svg|.png|.pdf] [--title TEXT] DVL-FILE-OR-FOLDER...\n"))
          << err;
    }
    if (c.status == 5) {
      EXPECT_TRUE(err.ends_with("qorv-plot: no DVL V2 line in the input\n")) << err;
    }
  }
  std::string out, err;
  EXPECT_EQ(plot("--help", out, err), 0);
  EXPECT_NE(out.find("Exit status: 0 the figure was written"), std::string::npos);
  EXPECT_EQ(plot("--version", out, err), 0);
  EXPECT_TRUE(out.starts_with("qorv-plot ")) << out;
}

}  // namespace
