// The SVG drawing surface: pictures per clear, complete documents after every flush.
#include "screen_plot/svg_surface.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "recording_surface.h"
#include "screen_plot/screen_plot.h"
#include "support/capture_console.h"
#include "support/file_faults.h"
#include "support/files.h"
#include "support/scratch_dir.h"
#include "support/xml_check.h"
#include "util/output_commit.h"
#include "util/run_stop.h"
#include "util/slot.h"

namespace qorv::screen_plot {
namespace {

namespace fs = std::filesystem;
using qorv::test::XmlElement;
using qorv::test::XmlReader;
using testing::RecordingSurface;

std::vector<XmlElement> elements(const XmlElement& parent, std::string_view name) {
  std::vector<XmlElement> out;
  for (const auto& c : parent.children) {
    if (c.name == name) out.push_back(c);
  }
  return out;
}

class SvgTest : public ::testing::Test {
 protected:
  // The picture as drawn so far: its temporary file while the surface has not put it in place.
  std::string read(int number) const {
    const fs::path drawing =
        dir / ("." + picture_name(number) + util::kTemporaryMark + std::to_string(::getpid()));
    return test::read_file(fs::exists(drawing) ? drawing : dir / picture_name(number));
  }
  static std::string picture_name(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "PLOT%04d.SVG", number);
    return name;
  }
  // The picture, which must be a well-formed SVG document.
  XmlElement picture(int number) const {
    const std::string doc = read(number);
    XmlReader reader(doc);
    auto root = reader.document();
    EXPECT_NE(root, nullptr) << reader.error() << "\n" << doc;
    if (!root) return {};
    EXPECT_EQ(root->name, "svg");
    EXPECT_EQ(root->attributes["xmlns"], "http://www.w3.org/2000/svg");
    EXPECT_EQ(root->attributes["viewBox"], "0 0 640 480");
    return *root;
  }

  test::ScratchDir scratch{"qorv-plot"};
  const fs::path dir = scratch.path();
};

TEST(SvgFont, DescriptionTexts) {
  const SurfaceFont normal = parse_font(normal_font());
  EXPECT_EQ(normal.typeface, "TMS RMN");
  EXPECT_EQ(normal.height, 13);
  EXPECT_EQ(normal.width, 9);
  EXPECT_TRUE(normal.bold);
  EXPECT_FALSE(normal.italic);
  EXPECT_EQ(parse_font(narrow_font()).width, 8);
  const SurfaceFont other = parse_font("T'HELV'H20W12I");
  EXPECT_EQ(other.typeface, "HELV");
  EXPECT_EQ(other.height, 20);
  EXPECT_EQ(other.width, 12);
  EXPECT_FALSE(other.bold);
  EXPECT_TRUE(other.italic);
  // An unterminated or empty description keeps the defaults where it says nothing.
  EXPECT_EQ(parse_font("T'TMS").typeface, "TMS");
  EXPECT_EQ(parse_font("").height, 13);
  EXPECT_EQ(parse_font("HW").height, 13);
}

TEST_F(SvgTest, NoPictureWithoutDrawing) {
  { SvgSurface surface(dir); }
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(SvgTest, EveryFlushLeavesACompleteDocument) {
  SvgSurface surface(dir);
  surface.clear();
  EXPECT_EQ(surface.picture_number(), 1);
  EXPECT_EQ(picture(1).count("line"), 0U);  // an empty picture is already complete

  surface.select_font(normal_font());
  surface.segment(1, 10.0F, 20.0F, 30.5F, 40.25F);
  surface.segment(2, 490.0F, 209.0F, 490.0F, 109.0F);
  surface.segment(1, 0.0F, 0.0F, 1.0F, 1.0F);
  surface.text(498.0F, 163.0F, "3000  m/s");
  surface.flush();
  XmlElement p = picture(1);
  ASSERT_EQ(p.count("line"), 3U);
  std::vector<const XmlElement*> lines;
  const XmlElement* text = nullptr;
  for (const auto& c : p.children) {
    if (c.name == "line") lines.push_back(&c);
    if (c.name == "text") text = &c;
  }
  auto attr = [](const XmlElement* e, const char* k) { return e->attributes.at(k); };
  EXPECT_EQ(attr(lines[0], "x1"), "10");
  EXPECT_EQ(attr(lines[0], "y1"), "20");
  EXPECT_EQ(attr(lines[0], "x2"), "30.5");
  EXPECT_EQ(attr(lines[0], "y2"), "40.25");
  EXPECT_GT(std::stod(attr(lines[1], "stroke-width")), std::stod(attr(lines[0], "stroke-width")));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, "3000  m/s");
  EXPECT_EQ(attr(text, "x"), "498");
  EXPECT_EQ(attr(text, "y"), "163");
  EXPECT_EQ(attr(text, "font-size"), "13");
  EXPECT_EQ(attr(text, "font-weight"), "bold");
  EXPECT_NE(attr(text, "font-family").find("Times"), std::string::npos);
  EXPECT_EQ(attr(text, "xml:space"), "preserve");
  EXPECT_EQ(text->attributes.count("font-stretch"), 0U);

  // Drawn but not flushed: the file still holds the last complete picture.
  surface.select_font(narrow_font());
  surface.segment(1, 5.0F, 5.0F, 6.0F, 6.0F);
  surface.text(1.0F, 2.0F, "x");
  EXPECT_EQ(picture(1).count("line"), 3U);
  surface.flush();
  p = picture(1);
  EXPECT_EQ(p.count("line"), 4U);
  EXPECT_EQ(p.count("text"), 2U);
  EXPECT_EQ(p.children.back().attributes.at("font-stretch"), "semi-condensed");

  // A text already in the picture is not written again; another text at the same place is.
  surface.text(1.0F, 2.0F, "x");
  surface.text(1.0F, 2.0F, "y");
  surface.select_font(normal_font());
  surface.text(1.0F, 2.0F, "x");
  surface.flush();
  EXPECT_EQ(picture(1).count("text"), 4U);

  // A clear starts the next picture and leaves the last one as it was.
  surface.clear();
  surface.segment(1, 1.0F, 1.0F, 2.0F, 2.0F);
  surface.text(1.0F, 2.0F, "x");
  surface.flush();
  EXPECT_EQ(surface.picture_number(), 2);
  EXPECT_EQ(picture(2).count("text"), 1U);
  EXPECT_EQ(picture(1).count("line"), 4U);
  EXPECT_EQ(picture(2).count("line"), 1U);
}

TEST_F(SvgTest, TextsAreEscaped) {
  {
    SvgSurface surface(dir);
    surface.clear();
    surface.text(1.0F, 2.0F, std::string("a<b&c>\"d'e") + '\0' + "\x01" + "\xE9");
    surface.select_font("T'A&B\"C'H13");
    surface.text(1.0F, 2.0F, "]]>");
    // No flush: close completes the picture.
    surface.close();
  }
  const XmlElement p = picture(1);
  const auto texts = elements(p, "text");
  ASSERT_EQ(texts.size(), 2U);
  EXPECT_EQ(texts[0].text, "a<b&c>\"d'e  \xC3\xA9");  // controls as blanks, 0xE9 as U+00E9
  EXPECT_EQ(texts[1].text, "]]>");
  EXPECT_EQ(texts[1].attributes.at("font-family"), "'A&B\"C', serif");
}

TEST_F(SvgTest, SegmentsThatCannotBeDrawnAreLeftOut) {
  SvgSurface surface(dir);
  surface.clear();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  surface.segment(1, nan, 0.0F, 1.0F, 1.0F);
  surface.segment(2, 0.0F, 0.0F, inf, 1.0F);
  surface.segment(1, -0.001F, 0.0F, 1e6F, 1.0F);
  surface.text(nan, 1.0F, "x");
  surface.flush();
  const XmlElement p = picture(1);
  ASSERT_EQ(p.count("line"), 1U);
  EXPECT_EQ(p.count("text"), 0U);
  EXPECT_EQ(elements(p, "line")[0].attributes.at("x1"), "0");
  EXPECT_EQ(elements(p, "line")[0].attributes.at("x2"), "1000000");
}

TEST_F(SvgTest, AFullPictureContinuesInTheNextOnItsBackground) {
  SvgSurface surface(dir, 10);
  surface.clear();
  for (int i = 0; i < 3; ++i) surface.segment(1, 0.0F, 0.0F, 1.0F, static_cast<float>(i));
  surface.text(5.0F, 5.0F, "UT");
  surface.flush();
  for (int i = 0; i < 20; ++i) {
    surface.segment(2, 100.0F, 100.0F, 200.0F, static_cast<float>(i));
    surface.flush();
  }
  // 4 background elements; 6 marks in picture 1, then 6 per continuation picture.
  EXPECT_EQ(surface.picture_number(), 4);
  std::size_t marks = 0;
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    const XmlElement p = picture(n);
    EXPECT_LE(p.count("line") + p.count("text"), 10U);
    EXPECT_EQ(p.count("text"), 1U);
    std::size_t background = 0;
    for (const auto& c : p.children) {
      if (c.name != "line") continue;
      (c.attributes.at("x1") == "0" ? background : marks) += 1;
    }
    EXPECT_EQ(background, 3U);
  }
  EXPECT_EQ(marks, 20U);
}

// The stop a call ended with; a status of -1 when it ended without one.
template <typename F>
util::RunStop stop_of(F&& call) {
  try {
    call();
  } catch (const util::RunStop& stop) {
    return stop;
  }
  return util::RunStop{static_cast<util::ExitStatus>(-1), ""};
}

TEST_F(SvgTest, AnUnwritablePictureStopsTheRun) {
  SvgSurface missing(dir / "missing" / "folder");
  const util::RunStop stop = stop_of([&] { missing.clear(); });
  EXPECT_EQ(stop.status, util::ExitStatus::kWriteFailed);
  EXPECT_EQ(stop.message, "qorv: cannot write '" +
                              (dir / "missing" / "folder" / "PLOT0001.SVG").string() +
                              "': No such file or directory");

  // A full disk.
  fs::create_symlink("/dev/full", dir / "PLOT0001.SVG");
  SvgSurface full(dir);
  const util::RunStop full_stop = stop_of([&] { full.clear(); });
  EXPECT_EQ(full_stop.status, util::ExitStatus::kWriteFailed);
  EXPECT_EQ(full_stop.message, "qorv: cannot write '" + (dir / "PLOT0001.SVG").string() +
                                   "': No space left on device");
}

TEST_F(SvgTest, PicturesAppearWholeAndAFailureLeavesTheEarlierOnes) {
  // Pictures of 4, 8, ... segments, each flushed; the file may hold only so many bytes.
  auto draw = [](SvgSurface& surface, int flushes) {
    surface.clear();
    for (int f = 1; f <= flushes; ++f) {
      for (int k = 0; k < 4; ++k) {
        const auto v = static_cast<float>(10 * f + k);
        surface.segment(1, v, v, v + 1.0F, v + 2.0F);
      }
      surface.flush();
    }
  };
  const test::ScratchDir whole_dir;
  {
    SvgSurface whole(whole_dir.path());
    draw(whole, 40);
    // Drawn and flushed, but not yet put in place: the path shows nothing of it.
    EXPECT_FALSE(fs::exists(whole_dir / "PLOT0001.SVG"));
    whole.close();
  }
  const std::string reference = test::read_file(whole_dir / "PLOT0001.SVG");
  // A surface that ends without close (a run that failed) leaves the folder as it was.
  test::write_file(dir / "PLOT0001.SVG", "earlier picture");
  {
    SvgSurface dropped(dir);
    draw(dropped, 3);
  }
  const std::size_t limit = reference.size() / 2;
  util::RunStop stop;
  {
    const test::FileSizeLimit limited(static_cast<long long>(limit));
    SvgSurface surface(dir);
    stop = stop_of([&] { draw(surface, 40); });
  }
  EXPECT_EQ(stop.status, util::ExitStatus::kWriteFailed);
  EXPECT_EQ(stop.message,
            "qorv: cannot write '" + (dir / "PLOT0001.SVG").string() + "': File too large");
  EXPECT_EQ(test::read_file(dir / "PLOT0001.SVG"), "earlier picture");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"PLOT0001.SVG"});
}

TEST_F(SvgTest, DefaultSurfaceWritesIntoTheWorkingDirectory) {
  {
    const test::WorkingDirectory in_dir(dir);
    SvgSurface surface;
    surface.clear();
    surface.segment(1, 1.0F, 1.0F, 2.0F, 2.0F);
    surface.close();
  }
  EXPECT_TRUE(fs::exists(dir / "PLOT0001.SVG"));
  EXPECT_EQ(picture(1).count("line"), 1U);
}

// A plotted run: every segment the plot issues is one line element of the picture it went to.
TEST_F(SvgTest, PlotRunGivesOneLineElementPerSegment) {
  options::RunOptions opts;
  opts.IntervalMode = 3;
  opts.OptionTable[options::kScreenPlots] = 3;
  opts.StationName = {'T', 'S', 'T'};
  stats::GroupStats stats;
  input::SkyMapRecord record;
  record.GroupCode = 3;
  util::RunTimes times;
  PlotState state;
  test::CaptureConsole console;
  SvgSurface svg(dir);
  RecordingSurface recorder(&svg);

  const auto plot = [&](int hour, int minute, std::int16_t bin, float vh) {
    const int d[11] = {1, 0, 2, 3, 1, hour / 10, hour % 10, minute / 10, minute % 10, 0, 0};
    for (int i = 0; i < 11; ++i) record.HeaderDigits.set(i + 1, static_cast<std::int16_t>(d[i]));
    if (bin >= 1) {
      auto& t = stats.table[util::slot(bin)];
      t[0] = {5.0F, vh, 123.0F};
      t[1] = {1.0F, 10.0F, 20.0F};
    }
    const PlotView view{opts, stats, record, times};
    OUTPUTGR(bin, state, recorder, view, console);
  };
  plot(0, 0, -1, 0.0F);
  for (int hour = 20; hour < 24; ++hour) {
    for (std::int16_t bin = 1; bin <= 3; ++bin) plot(hour, 30, bin, 100.0F * bin);
  }
  // After midnight: the pause, then a new picture at the next bin.
  for (int hour = 0; hour < 3; ++hour) {
    for (std::int16_t bin = 1; bin <= 3; ++bin) plot(hour, 10, bin, 50.0F * bin);
  }
  EXPECT_EQ(console.reads(), 1);
  EXPECT_EQ(recorder.clears, 2);
  EXPECT_EQ(svg.picture_number(), 2);
  // The first picture: the grid and 4 hours x 3 bins x 4 marks (each after a reference segment),
  // plus the first bin after midnight, drawn before the screen is cleared.
  EXPECT_EQ(picture(1).count("line"), 515U + 13U * 8U);
  EXPECT_EQ(picture(2).count("line"), 515U + 8U * 8U);
  EXPECT_EQ(picture(1).count("line") + picture(2).count("line"), recorder.segments.size());
  EXPECT_GE(picture(2).count("text"), 5U);
}

}  // namespace
}  // namespace qorv::screen_plot
