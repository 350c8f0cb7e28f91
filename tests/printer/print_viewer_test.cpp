// Tests of the printer report viewer: the printer's reading of a report and the SVG pages.
#include "printer/print_viewer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "support/files.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"
#include "util/slot.h"

namespace {

using qorv::printer::CellKind;
using qorv::printer::CharacterPattern;
using qorv::printer::PrintDocument;
using qorv::printer::PrintLine;
using qorv::printer::PrintPage;
using qorv::printer::PrintProblem;
using qorv::test::read_file;
using qorv::test::write_file;

std::string data_path(const std::string& name) {
  return std::string(QORV_TEST_DATA) + "/print/" + name;
}
// The printed report a golden case expects the whole program to write.
std::string golden_report(const std::string& golden_case) {
  return std::string(QORV_SOURCE_DIR) + "/tests/golden/cases/" + golden_case + "/expected/PRN";
}

// The glyph a line's cell was printed with.
const CharacterPattern& glyph_of(const PrintDocument& doc, const PrintLine& line,
                                 std::size_t column) {
  return doc.glyphs.at(static_cast<std::size_t>(line.at(column - 1).glyph));
}

// The first line of the page whose bytes start with `prefix`, or -1.
int find_line(const PrintPage& page, const std::string& prefix) {
  for (std::size_t i = 0; i < page.lines.size(); ++i) {
    if (qorv::printer::line_bytes(page.lines[i]).starts_with(prefix)) return static_cast<int>(i);
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------
// The level characters as the report loads them into the printer.

struct GlyphCase {
  std::uint8_t code;
  std::vector<std::string> picture;  // 8 dot rows, top row first
};

TEST(PrintGlyphs, LevelCharactersDrawTheirDigitsFromTheLoadedPatterns) {
  // Bit value 1 is the top dot row: the loaded patterns then read as the level digits. (The other
  // order would turn the "4" upside down and put its bar in row 4.)
  const std::vector<GlyphCase> cases = {
      {0xB1,
       {"...........", "..#........", "..#........", "..#........", "..#........", "..#........",
        "...........", "..........."}},
      {0xB4,
       {"...........", "#..........", "#....#.....", "#.#..#.....", ".....#.....", ".....#.....",
        "...........", "..........."}},
      {0xB6,
       {"...........", "#..........", "#..........", "#..#.#.....", "#....#.....", "#..#.#.....",
        "...........", "..........."}},
      {0xAE,
       {"...........",  // the rule character: one dot in the middle of the digit rows
        "...........", "...........", ".....#.....", "...........", "...........", "...........",
        "..........."}},
  };
  std::string stream = read_file(data_path("setup_graph_line.PRN"));
  for (const auto& c : cases) stream += static_cast<char>(c.code);
  const PrintDocument doc = qorv::printer::interpret_print_stream(stream);
  ASSERT_EQ(doc.pages.size(), 1U);
  const PrintLine& last = doc.pages[0].lines.back();
  ASSERT_EQ(last.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(static_cast<int>(cases[i].code));
    ASSERT_EQ(qorv::printer::cell_kind(last[i]), CellKind::kGlyph);
    EXPECT_EQ(qorv::printer::dot_matrix(glyph_of(doc, last, i + 1)), cases[i].picture);
  }
}

TEST(PrintGlyphs, LevelCharactersDarkenWithTheLevel) {
  // The 16 level characters, loaded in level order, darken step by step (level 0 has 2 dots, level
  // L above 0 has L + 4), so the picture's density follows the level even where a small digit is
  // hard to read.
  const PrintDocument doc =
      qorv::printer::interpret_print_stream(read_file(data_path("setup_graph_line.PRN")));
  ASSERT_EQ(doc.glyphs.size(), 17U);
  int darker_than = -1;
  for (int level = 0; level < 16; ++level) {
    SCOPED_TRACE(level);
    int dots = 0;
    for (const auto& row : qorv::printer::dot_matrix(doc.glyphs[static_cast<std::size_t>(level)])) {
      for (char c : row) dots += c == '#' ? 1 : 0;
    }
    EXPECT_EQ(dots, level == 0 ? 2 : level + 4);
    EXPECT_GT(dots, darker_than);
    darker_than = dots;
  }
}

// ---------------------------------------------------------------------------------------------
// The printer set-up and one graph line.

TEST(PrintSetUp, LoadsTheCharactersAndLeavesOnlyTheLeadingBlanks) {
  const PrintDocument doc =
      qorv::printer::interpret_print_stream(read_file(data_path("setup_graph_line.PRN")));
  EXPECT_EQ(doc.problem_count, 0U);
  EXPECT_EQ(qorv::printer::problem_summary(doc), "");
  ASSERT_EQ(doc.pages.size(), 1U);
  const auto& lines = doc.pages[0].lines;
  ASSERT_EQ(lines.size(), 3U);
  // The character-load line and the mode line print one blank each: every control sequence is
  // consumed, the pattern bytes included (they hold NUL, "$", ">" and other bytes).
  EXPECT_EQ(qorv::printer::line_bytes(lines[0]), " ");
  EXPECT_EQ(qorv::printer::line_bytes(lines[1]), " ");
  // The graph line keeps its 138 columns, and each level character is drawn from the pattern that
  // was loaded for its code.
  const PrintLine& graph = lines[2];
  EXPECT_EQ(graph.size(), 138U);
  EXPECT_EQ(qorv::printer::line_bytes(graph).substr(0, 11), " 23:55  1\xC3|");
  const std::map<std::uint8_t, CharacterPattern> loaded = {
      {0xB0, {0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {0xB2, {0x3A, 0x00, 0x00, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {0xC3, {0x3E, 0x00, 0x00, 0x3E, 0x00, 0x00, 0x3A, 0x00, 0x00, 0x24, 0x00}},
      {0xC5, {0x3E, 0x00, 0x00, 0x3E, 0x00, 0x00, 0x3E, 0x00, 0x00, 0x1C, 0x00}},
      {0xC6, {0x3E, 0x00, 0x00, 0x3E, 0x00, 0x00, 0x3E, 0x00, 0x00, 0x3A, 0x00}},
      {0xAE, {0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00}},
  };
  int glyph_cells = 0;
  for (std::size_t c = 1; c <= graph.size(); ++c) {
    const std::uint8_t byte = graph[c - 1].byte;
    if (byte < 0x80) {
      EXPECT_NE(qorv::printer::cell_kind(graph[c - 1]), CellKind::kGlyph) << "column " << c;
      continue;
    }
    SCOPED_TRACE("column " + std::to_string(c));
    ASSERT_EQ(qorv::printer::cell_kind(graph[c - 1]), CellKind::kGlyph);
    ASSERT_TRUE(loaded.contains(byte)) << static_cast<int>(byte);
    EXPECT_EQ(glyph_of(doc, graph, c), loaded.at(byte));
    ++glyph_cells;
  }
  EXPECT_EQ(glyph_cells, 30);
}

TEST(PrintSetUp, PageMatchesTheGoldenSvg) {
  // Regenerate with tests/printer/data/print/make_golden.sh and review the difference.
  const PrintDocument doc =
      qorv::printer::interpret_print_stream(read_file(data_path("setup_graph_line.PRN")));
  ASSERT_EQ(doc.pages.size(), 1U);
  EXPECT_EQ(qorv::printer::render_page_svg(doc, doc.pages[0]),
            read_file(data_path("setup_graph_line.svg")));
}

// ---------------------------------------------------------------------------------------------
// The SVG drawing: decoded back into cells, it must give the page it was drawn from.

struct DrawnPage {
  std::map<std::pair<int, int>, char> text;       // (line, column) -> character, 1-based
  std::set<std::tuple<int, int, int, int>> dots;  // (line, column, dot row, dot column)
  std::set<std::pair<int, int>> placeholders;     // (line, column)
  int dot_elements = 0;
  bool runs_are_maximal = true;
};

std::string unescape(std::string s) {
  for (const auto& [from, to] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1)) {
      s.replace(at, std::string(from).size(), to);
    }
  }
  return s;
}

// The three groups of the page (text, dots, placeholders), decoded with the page geometry.
DrawnPage decode_svg(const std::string& svg) {
  using namespace qorv::printer;
  DrawnPage page;
  const std::size_t dots_start = svg.find("<g fill=\"#000\">");
  const std::size_t boxes_start = svg.find("<g fill=\"none\"");
  EXPECT_NE(dots_start, std::string::npos);
  EXPECT_NE(boxes_start, std::string::npos);
  const std::string text_part = svg.substr(0, dots_start);
  const std::string dot_part = svg.substr(dots_start, boxes_start - dots_start);
  const std::string box_part = svg.substr(boxes_start);

  const std::regex text_re(R"re(<text x="(\d+)" y="(\d+)">([^<]*)</text>)re");
  for (std::sregex_iterator it(text_part.begin(), text_part.end(), text_re), end; it != end; ++it) {
    const int x = std::stoi((*it)[1]);
    const int y = std::stoi((*it)[2]);
    EXPECT_EQ((x - kPageMarginX) % kCellWidth, 0) << "text off the grid at x " << x;
    EXPECT_EQ((y - kPageMarginY - kTextBaseline) % kLinePitch, 0) << "text off the grid at y " << y;
    const int line = (y - kPageMarginY - kTextBaseline) / kLinePitch + 1;
    const int column = (x - kPageMarginX) / kCellWidth + 1;
    const std::string word = unescape((*it)[3]);
    for (std::size_t i = 0; i < word.size(); ++i) {
      page.text[{line, column + static_cast<int>(i)}] = word[i];
    }
  }

  const std::regex rect_re(R"re(<rect x="(\d+)" y="(\d+)" width="(\d+)" height="(\d+)"/>)re");
  std::map<std::pair<int, int>, std::set<int>> row_dots;  // (line, row) -> dot columns of the line
  std::vector<std::tuple<int, int, int, int>> runs;       // (line, row, first, last)
  for (std::sregex_iterator it(dot_part.begin(), dot_part.end(), rect_re), end; it != end; ++it) {
    const int x = std::stoi((*it)[1]) - kPageMarginX;
    const int y = std::stoi((*it)[2]) - kPageMarginY;
    const int width = std::stoi((*it)[3]);
    EXPECT_EQ(std::stoi((*it)[4]), kDotSize);
    EXPECT_EQ(x % kDotColumnPitch, 0);
    EXPECT_EQ((width - kDotSize) % kDotColumnPitch, 0);
    const int line = y / kLinePitch + 1;
    const int row = (y % kLinePitch) / kDotRowPitch;
    const int first = x / kDotColumnPitch;
    const int last = first + (width - kDotSize) / kDotColumnPitch;
    ++page.dot_elements;
    runs.emplace_back(line, row, first, last);
    for (int d = first; d <= last; ++d) {
      const int per_cell = kCellWidth / kDotColumnPitch;
      page.dots.emplace(line, d / per_cell + 1, row, d % per_cell);
      const bool fresh = row_dots[std::pair{line, row}].insert(d).second;
      EXPECT_TRUE(fresh) << "a dot drawn twice";
    }
  }
  for (const auto& [line, row, first, last] : runs) {
    const auto& in_row = row_dots[std::pair{line, row}];
    if (in_row.contains(first - 1) || in_row.contains(last + 1)) page.runs_are_maximal = false;
  }

  for (std::sregex_iterator it(box_part.begin(), box_part.end(), rect_re), end; it != end; ++it) {
    const int x = std::stoi((*it)[1]) - kPageMarginX;
    const int y = std::stoi((*it)[2]) - kPageMarginY;
    page.placeholders.emplace(y / kLinePitch + 1, x / kCellWidth + 1);
  }
  return page;
}

// What the page must look like, cell by cell.
DrawnPage expected_drawing(const PrintDocument& doc, const PrintPage& page) {
  DrawnPage drawn;
  for (std::size_t l = 0; l < page.lines.size(); ++l) {
    const PrintLine& line = page.lines[l];
    for (std::size_t c = 0; c < line.size(); ++c) {
      const int ln = static_cast<int>(l) + 1;
      const int col = static_cast<int>(c) + 1;
      switch (qorv::printer::cell_kind(line[c])) {
        case CellKind::kBlank:
          break;
        case CellKind::kText:
          drawn.text[{ln, col}] = static_cast<char>(line[c].byte);
          break;
        case CellKind::kPlaceholder:
          drawn.placeholders.emplace(ln, col);
          break;
        case CellKind::kGlyph:
          for (int row = 0; row < qorv::printer::kDotRows; ++row) {
            for (int d = 0; d < qorv::printer::kPatternColumns; ++d) {
              if (qorv::printer::dot_set(glyph_of(doc, line, c + 1), row, d)) {
                drawn.dots.emplace(ln, col, row, d);
              }
            }
          }
          break;
      }
    }
  }
  return drawn;
}

// A small check of well-formed XML for the element subset the pages use: tags nest and close,
// attribute values are quoted, text holds no raw "<" or "&" outside an entity.
bool well_formed(const std::string& svg) {
  if (!svg.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")) return false;
  std::vector<std::string> open;
  std::size_t i = svg.find('\n') + 1;
  while (i < svg.size()) {
    const unsigned char ch = static_cast<unsigned char>(svg[i]);
    if (ch != '\n' && (ch < 0x20 || ch > 0x7E)) return false;
    if (ch == '&') {
      const std::size_t semi = svg.find(';', i);
      if (semi == std::string::npos) return false;
      const std::string entity = svg.substr(i, semi - i + 1);
      if (entity != "&lt;" && entity != "&gt;" && entity != "&amp;") return false;
      i = semi + 1;
      continue;
    }
    if (ch == '>') return false;
    if (ch != '<') {
      ++i;
      continue;
    }
    const std::size_t close = svg.find('>', i);
    if (close == std::string::npos) return false;
    std::string tag = svg.substr(i + 1, close - i - 1);
    i = close + 1;
    if (std::count(tag.begin(), tag.end(), '"') % 2 != 0) return false;
    if (tag.starts_with("/")) {
      if (open.empty() || open.back() != tag.substr(1)) return false;
      open.pop_back();
      continue;
    }
    const bool empty = tag.ends_with("/");
    const std::string name = tag.substr(0, tag.find_first_of(" /"));
    if (!empty) open.push_back(name);
  }
  return open.empty();
}

TEST(PrintSvg, DrawsEveryCellOnTheGridAndEachLevelFromItsPattern) {
  for (const std::string& path : {golden_report("graph-day-change"), golden_report("graph-xyz"),
                                  data_path("setup_graph_line.PRN")}) {
    SCOPED_TRACE(path);
    const PrintDocument doc = qorv::printer::interpret_print_stream(read_file(path));
    for (std::size_t p = 0; p < doc.pages.size(); ++p) {
      SCOPED_TRACE("page " + std::to_string(p + 1));
      const std::string svg = qorv::printer::render_page_svg(doc, doc.pages[p]);
      EXPECT_TRUE(well_formed(svg));
      const DrawnPage drawn = decode_svg(svg);
      const DrawnPage expected = expected_drawing(doc, doc.pages[p]);
      EXPECT_EQ(drawn.text, expected.text);
      EXPECT_EQ(drawn.dots, expected.dots);
      EXPECT_EQ(drawn.placeholders, expected.placeholders);
      EXPECT_TRUE(drawn.runs_are_maximal);
      EXPECT_FALSE(drawn.dots.empty());
    }
  }
}

TEST(PrintSvg, OneElementPerRunOfDotsNotPerDot) {
  // A character with a full top row: 11 neighbouring dots are one rectangle 10 pitches + 1 dot
  // wide; two such characters side by side stay two runs (the 12th column of a cell is empty).
  std::string stream = "\x1b%AA";
  stream += std::string(11, '\x01');
  stream += "AA";
  const PrintDocument doc = qorv::printer::interpret_print_stream(stream);
  const std::string svg = qorv::printer::render_page_svg(doc, doc.pages.at(0));
  const DrawnPage drawn = decode_svg(svg);
  EXPECT_EQ(drawn.dots.size(), 22U);
  EXPECT_EQ(drawn.dot_elements, 2);
  EXPECT_NE(svg.find("<rect x=\"36\" y=\"60\" width=\"35\" height=\"5\"/>"), std::string::npos);
  EXPECT_NE(svg.find("<rect x=\"72\" y=\"60\" width=\"35\" height=\"5\"/>"), std::string::npos);
}

TEST(PrintSvg, TextIsEscapedAndUndefinedHighBytesArePlaceholders) {
  const PrintDocument doc = qorv::printer::interpret_print_stream("a<b&c>d \x80\xFF\x7F");
  const std::string svg = qorv::printer::render_page_svg(doc, doc.pages.at(0));
  EXPECT_TRUE(well_formed(svg));
  EXPECT_NE(svg.find(">a&lt;b&amp;c&gt;d</text>"), std::string::npos);
  const DrawnPage drawn = decode_svg(svg);
  EXPECT_EQ(drawn.placeholders, (std::set<std::pair<int, int>>{{1, 9}, {1, 10}, {1, 11}}));
}

// ---------------------------------------------------------------------------------------------
// Columns: the graph's frame, ticks and day-change rules under the header's axis line.

// The columns (1-based) of the last digit of each number of the axis line, from `first` to `last`.
std::set<int> axis_value_ends(const std::string& axis, int first, int last) {
  std::set<int> ends;
  for (int c = first; c <= last && c <= static_cast<int>(axis.size()); ++c) {
    const char here = axis[qorv::util::slot(c)];
    const char next = c < static_cast<int>(axis.size()) ? axis[static_cast<std::size_t>(c)] : ' ';
    if (std::isdigit(static_cast<unsigned char>(here)) &&
        !std::isdigit(static_cast<unsigned char>(next))) {
      ends.insert(c);
    }
  }
  return ends;
}

bool is_rule(const PrintDocument& doc, const PrintLine& line, std::size_t column) {
  return column <= line.size() && line[column - 1].byte == 0xAE &&
         qorv::printer::dot_matrix(glyph_of(doc, line, column))[3] == ".....#.....";
}

TEST(PrintColumns, FrameTicksAndDayRulesLineUpWithTheAxisLine) {
  // Content 1 of the day-change report: the azimuth block spans columns 11 to 71 of the printed
  // line (a leading blank, then graph columns 10 to 70), one axis value every 5 classes.
  const PrintDocument doc =
      qorv::printer::interpret_print_stream(read_file(golden_report("graph-day-change")));
  ASSERT_EQ(doc.pages.size(), 2U);
  constexpr int kBlockFirst = 11;
  constexpr int kBlockLast = 71;
  for (std::size_t p = 0; p < doc.pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const PrintPage& page = doc.pages[p];
    const int axis_at = find_line(page, "   UT ");
    ASSERT_GE(axis_at, 0);
    const std::string axis =
        qorv::printer::line_bytes(page.lines[static_cast<std::size_t>(axis_at)]);
    const std::set<int> ends = axis_value_ends(axis, kBlockFirst, kBlockLast);
    ASSERT_EQ(ends.size(), 13U);  // 0, 30, ..., 360
    EXPECT_EQ(*ends.begin(), kBlockFirst);
    EXPECT_EQ(*ends.rbegin(), kBlockLast);

    // The frame rule under the axis line starts in the block's first column.
    const PrintLine& rule = page.lines.at(static_cast<std::size_t>(axis_at) + 1);
    for (std::size_t c = 1; c < kBlockFirst; ++c) {
      EXPECT_EQ(qorv::printer::cell_kind(rule[c - 1]), CellKind::kBlank) << c;
    }
    for (std::size_t c = kBlockFirst; c <= kBlockLast; ++c) EXPECT_TRUE(is_rule(doc, rule, c)) << c;

    int graph_lines = 0;
    for (const PrintLine& line : page.lines) {
      if (line.size() < kBlockLast || line[kBlockFirst - 1].byte != '|') continue;
      ++graph_lines;
      const bool day_line = line[1].byte == ' ' && line[3].byte != ' ';
      SCOPED_TRACE(qorv::printer::line_bytes(line).substr(0, 9));
      for (int c = kBlockFirst; c <= kBlockLast; ++c) {
        const auto cell = static_cast<std::size_t>(c);
        const bool mark = line[cell - 1].byte == '|' || is_rule(doc, line, cell);
        const bool level = qorv::printer::cell_kind(line[cell - 1]) == CellKind::kGlyph && !mark;
        if (ends.contains(c)) {
          // A tick or border under every axis value, unless a level character covers it.
          EXPECT_TRUE(mark || level) << "column " << c;
        } else if (day_line) {
          // On the day's first line every column between the ticks carries the rule.
          EXPECT_TRUE(is_rule(doc, line, cell) || level) << "column " << c;
        } else {
          EXPECT_FALSE(mark) << "a frame mark off the axis at column " << c;
        }
      }
    }
    EXPECT_GE(graph_lines, p == 0 ? 6 : 2);
  }
}

// ---------------------------------------------------------------------------------------------
// Pages.

TEST(PrintPages, DayChangeFooterEndsThePageAndTheNewHeaderStartsTheNext) {
  const PrintDocument doc =
      qorv::printer::interpret_print_stream(read_file(golden_report("graph-day-change")));
  ASSERT_EQ(doc.pages.size(), 2U);
  EXPECT_EQ(doc.problem_count, 0U);
  const PrintPage& first = doc.pages[0];
  const PrintPage& second = doc.pages[1];

  // Page 1 ends with the footer: frame rule, axis line, title line, and the blank before the form
  // feed.
  ASSERT_GE(first.lines.size(), 4U);
  const std::size_t n = first.lines.size();
  EXPECT_TRUE(is_rule(doc, first.lines[n - 4], 11));
  EXPECT_TRUE(qorv::printer::line_bytes(first.lines[n - 3]).starts_with("   UT     0   30"));
  EXPECT_TRUE(qorv::printer::line_bytes(first.lines[n - 2]).find("Azimuth ( 6.0 deg, 90=East)") !=
              std::string::npos);
  EXPECT_EQ(qorv::printer::line_bytes(first.lines[n - 1]), " ");
  EXPECT_EQ(find_line(first, " 23:55"), static_cast<int>(n) - 5);

  // Page 2: the line end after the form feed, the header-start line (one blank), then the header of
  // the new day; its first graph line carries the day of year and the day rule.
  ASSERT_GE(second.lines.size(), 5U);
  EXPECT_TRUE(second.lines[0].empty());
  EXPECT_EQ(qorv::printer::line_bytes(second.lines[1]), " ");
  EXPECT_TRUE(qorv::printer::line_bytes(second.lines[2]).find("DENSITY GRAPH") !=
              std::string::npos);
  EXPECT_GE(
      find_line(second,
                "                                                  Start time: 2010 232 00:00:00"),
      0);
  const int day = find_line(second, "   232  1");
  ASSERT_GE(day, 0);
  EXPECT_TRUE(is_rule(doc, second.lines[static_cast<std::size_t>(day) - 1],
                      11));  // the header's frame rule
  EXPECT_EQ(find_line(second, " 00:05"), day + 1);
  EXPECT_EQ(find_line(first, "   232"), -1);

  // The other report has no form feed: one page.
  const PrintDocument xyz =
      qorv::printer::interpret_print_stream(read_file(golden_report("graph-xyz")));
  EXPECT_EQ(xyz.pages.size(), 1U);
  EXPECT_EQ(xyz.problem_count, 0U);
}

struct PageCase {
  const char* name;
  std::string bytes;
  std::vector<std::vector<std::string>> pages;  // the lines of each page
};

// Each stream read cleanly into the pages of its case.
void expect_pages(const std::vector<PageCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PrintDocument doc = qorv::printer::interpret_print_stream(c.bytes);
    EXPECT_EQ(doc.problem_count, 0U);
    ASSERT_EQ(doc.pages.size(), c.pages.size());
    for (std::size_t p = 0; p < c.pages.size(); ++p) {
      std::vector<std::string> lines;
      for (const auto& line : doc.pages[p].lines) lines.push_back(qorv::printer::line_bytes(line));
      EXPECT_EQ(lines, c.pages[p]) << "page " << p + 1;
    }
  }
}

TEST(PrintPages, FormFeedsLineEndsAndControlBytes) {
  const std::vector<PageCase> cases = {
      {"empty file", "", {{}}},
      {"form feed mid-line",
       "ab\x0c"
       "cd",
       {{"ab"}, {"cd"}}},
      {"form feed line ends the last page", "ab\r\n \x0c\r\n", {{"ab", " "}}},
      {"trailing blanks make no page", "ab\x0c\r\n  \r\n", {{"ab"}}},
      {"blank sheet between two form feeds",
       "a\x0c\x0c"
       "b",
       {{"a"}, {}, {"b"}}},
      {"empty lines count", "a\r\n\r\n\r\nb\r\n", {{"a", "", "", "b"}}},
      {"LF alone ends a line, CR alone moves nothing", "a\nb\rc\r\n", {{"a", "bc"}}},
      {"unknown control bytes are skipped",
       std::string("a\x00\x01\x07\x1f"
                   "b",
                   7),
       {{"ab"}}},
      {"no line end at the end", "a\r\nb", {{"a", "b"}}},
      {"set-up sequences print nothing",
       " \x1b$\x1b%A\xb0\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b"
       "x\r\n \x1b"
       "2\x1b%9\r\x1b-\x1b%9\x11\x1b=y\r\n",
       {{" x", " y"}}},
  };
  expect_pages(cases);
}

// `count` numbered lines "L1", "L2", ..., each ended by CR LF.
std::string numbered_lines(int first, int count) {
  std::string text;
  for (int i = first; i < first + count; ++i) text += "L" + std::to_string(i) + "\r\n";
  return text;
}
std::vector<std::string> numbered_texts(int first, int count) {
  std::vector<std::string> texts;
  for (int i = first; i < first + count; ++i) texts.push_back("L" + std::to_string(i));
  return texts;
}

// On continuous forms the paper reaches the next form after 66 lines, form feed or not.
TEST(PrintPages, SixtySixLinesFillAFormWithoutAFormFeed) {
  static_assert(qorv::printer::kPageLines == 66);
  const std::vector<PageCase> cases = {
      {"65 lines", numbered_lines(1, 65), {numbered_texts(1, 65)}},
      {"66 lines are one full page", numbered_lines(1, 66), {numbered_texts(1, 66)}},
      {"the 67th line starts the next page",
       numbered_lines(1, 67),
       {numbered_texts(1, 66), numbered_texts(67, 1)}},
      {"three forms",
       numbered_lines(1, 140),
       {numbered_texts(1, 66), numbered_texts(67, 66), numbered_texts(133, 8)}},
      {"a form feed starts the count again",
       "a\x0c" + numbered_lines(1, 67),
       {{"a"}, numbered_texts(1, 66), numbered_texts(67, 1)}},
      {"a form feed line as the 66th line ends the page once",
       numbered_lines(1, 65) + " \x0c\r\nb\r\n",
       {[] {
          auto lines = numbered_texts(1, 65);
          lines.emplace_back(" ");
          return lines;
        }(),
        {"", "b"}}},
      {"a form feed at the top of a form leaves a blank sheet",
       numbered_lines(1, 66) + "\x0c"
                               "b",
       {numbered_texts(1, 66), {}, {"b"}}},
  };
  expect_pages(cases);
}

// A listing of individual velocities has no form feed at all: it fills form after form, and every
// page is drawn no taller than the paper's 66 lines.
TEST(PrintPages, LongListingBreaksIntoFormsOfSixtySixLines) {
  const std::string report = read_file(golden_report("std-velocities"));
  const auto line_ends = static_cast<std::size_t>(std::count(report.begin(), report.end(), '\n'));
  ASSERT_EQ(report.find('\x0c'), std::string::npos);
  ASSERT_GT(line_ends, 10 * qorv::printer::kPageLines);
  const PrintDocument doc = qorv::printer::interpret_print_stream(report);
  EXPECT_EQ(doc.problem_count, 0U);
  const std::size_t full = line_ends / qorv::printer::kPageLines;
  const std::size_t rest = line_ends % qorv::printer::kPageLines;
  ASSERT_EQ(doc.pages.size(), full + (rest > 0 ? 1 : 0));
  std::string again;
  for (std::size_t p = 0; p < doc.pages.size(); ++p) {
    const std::size_t expected = p < full ? qorv::printer::kPageLines : rest;
    EXPECT_EQ(doc.pages[p].lines.size(), expected) << "page " << p + 1;
    for (const auto& line : doc.pages[p].lines) again += qorv::printer::line_bytes(line) + '\n';
  }
  // Nothing is lost or repeated at the breaks: the pages hold the report's lines in order, the two
  // set-up lines printing as their leading blanks.
  const std::size_t listing = report.find("\r\n", report.find("\r\n") + 2) + 2;
  std::string expected = " \n \n" + report.substr(listing);
  std::erase(expected, '\r');
  EXPECT_EQ(again, expected);
  // 66 lines and the margins: 11 1/3 inches, 816 pt.
  const std::string svg = qorv::printer::render_page_svg(doc, doc.pages[0]);
  EXPECT_NE(svg.find("height=\"816.0pt\""), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Damaged input.

struct BadCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;  // of the only page
  PrintProblem problem;
  std::size_t byte;  // 1-based position of the first problem
  std::size_t count;
};

TEST(PrintDamage, ReadsWhatItCanAndNamesTheFirstProblem) {
  const std::vector<BadCase> cases = {
      {"file ends after ESC", "ab\x1b", {"ab"}, PrintProblem::kTruncatedEscape, 3, 1},
      {"file ends after ESC %", "ab\r\n\x1b%", {"ab"}, PrintProblem::kTruncatedEscape, 5, 1},
      {"file ends after ESC % 9", "ab\x1b%9", {"ab"}, PrintProblem::kTruncatedEscape, 3, 1},
      {"file ends before the code", "ab\r\n\x1b%A", {"ab"}, PrintProblem::kTruncatedEscape, 5, 1},
      {"definition cut short",
       "ab\r\n\x1b%A\xb0\x3e\x00",
       {"ab"},
       PrintProblem::kDefinitionCutShort,
       5,
       1},
      {"unknown ESC command", "a\x1bZb", {"ab"}, PrintProblem::kUnknownEscape, 2, 1},
      {"unknown ESC % command", "a\x1b%Xb", {"ab"}, PrintProblem::kUnknownEscape, 2, 1},
      {"unknown spacing", "a\x1b%9Xb", {"ab"}, PrintProblem::kUnknownEscape, 2, 1},
      {"ESC before a line end",
       "a\x1b\r\nb\x1b%\r\nc",
       {"a", "b", "c"},
       PrintProblem::kUnknownEscape,
       2,
       2},
      {"ESC before a high byte",
       "a\x1b\x80"
       "b",
       {"a\x80"
        "b"},
       PrintProblem::kUnknownEscape,
       2,
       1},
      {"ESC ESC", "a\x1b\x1b$b", {"ab"}, PrintProblem::kUnknownEscape, 2, 1},
      {"line too long",
       std::string(450, 'x') + "\r\n" + std::string(401, 'y'),
       {std::string(400, 'x'), std::string(400, 'y')},
       PrintProblem::kLineTooLong,
       401,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PrintDocument doc = qorv::printer::interpret_print_stream(c.bytes);
    ASSERT_EQ(doc.pages.size(), 1U);
    std::vector<std::string> lines;
    for (const auto& line : doc.pages[0].lines) lines.push_back(qorv::printer::line_bytes(line));
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(doc.first_problem, c.problem);
    EXPECT_EQ(doc.first_problem_byte, c.byte);
    EXPECT_EQ(doc.problem_count, c.count);
  }
}

TEST(PrintDamage, CutDefinitionKeepsTheColumnsThatArrived) {
  const PrintDocument doc = qorv::printer::interpret_print_stream("\x1b%A\xb0\x3e\x14");
  ASSERT_EQ(doc.glyphs.size(), 1U);
  EXPECT_EQ(doc.glyphs[0], (CharacterPattern{0x3E, 0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(qorv::printer::problem_summary(doc),
            "byte 1: character definition cut short by the end of the file");
}

TEST(PrintDamage, SummaryIsOneLineWithTheCountOfTheOthers) {
  EXPECT_EQ(
      qorv::printer::problem_summary(qorv::printer::interpret_print_stream("a\x1bZ\x1bY\x1bX\x1b")),
      "byte 2: unknown escape sequence skipped (and 3 more problems)");
  EXPECT_EQ(qorv::printer::problem_summary(qorv::printer::interpret_print_stream("\x1bZ\x1b")),
            "byte 1: unknown escape sequence skipped (and 1 more problem)");
}

TEST(PrintDamage, RandomBytesAndCutReportsGiveWellFormedPages) {
  std::mt19937 random(20100819);
  std::vector<std::string> inputs;
  for (int i = 0; i < 60; ++i) {
    std::string bytes(random() % 3000, '\0');
    for (auto& b : bytes) b = static_cast<char>(random() % 256);
    // Some inputs rich in the bytes the printer reacts to.
    if (i % 3 == 0) {
      for (auto& b : bytes) {
        if (random() % 4 == 0) b = "\x1b%A9$2-=\r\n\x0c\x11"[random() % 13];
      }
    }
    inputs.push_back(std::move(bytes));
  }
  const std::string report = read_file(golden_report("graph-day-change"));
  for (std::size_t cut : {1UL, 2UL, 3UL, 4UL, 10UL, 100UL, 258UL, 300UL, 2000UL, 4899UL}) {
    inputs.push_back(report.substr(0, cut));
  }
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE("input " + std::to_string(i));
    const PrintDocument doc = qorv::printer::interpret_print_stream(inputs[i]);
    ASSERT_GE(doc.pages.size(), 1U);
    const std::string summary = qorv::printer::problem_summary(doc);
    EXPECT_EQ(summary.find('\n'), std::string::npos);
    EXPECT_EQ(summary.empty(), doc.problem_count == 0);
    for (const auto& page : doc.pages) {
      for (const auto& line : page.lines) EXPECT_LE(line.size(), qorv::printer::kMaxPrintColumns);
      const std::string svg = qorv::printer::render_page_svg(doc, page);
      ASSERT_TRUE(well_formed(svg));
      const DrawnPage drawn = decode_svg(svg);
      const DrawnPage expected = expected_drawing(doc, page);
      EXPECT_EQ(drawn.text, expected.text);
      EXPECT_EQ(drawn.dots, expected.dots);
      EXPECT_EQ(drawn.placeholders, expected.placeholders);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The stream read piece by piece.

// What a reader fed in pieces of `piece` bytes hands to its sink: each page as SVG, and the
// problem summary at the end.
struct StreamedPages {
  std::vector<std::string> svgs;
  std::size_t most_glyphs = 0;  // the most definitions the document held at a page's end
  std::string summary;
};
StreamedPages stream_in_pieces(const std::string& bytes, std::size_t piece) {
  StreamedPages streamed;
  qorv::printer::PrintStreamReader reader([&](const PrintDocument& doc, const PrintPage& page) {
    EXPECT_TRUE(doc.pages.empty());
    streamed.most_glyphs = std::max(streamed.most_glyphs, doc.glyphs.size());
    streamed.svgs.push_back(qorv::printer::render_page_svg(doc, page));
  });
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    EXPECT_TRUE(reader.feed(std::string_view(bytes).substr(at, piece)));
  }
  reader.finish();
  EXPECT_EQ(reader.pages(), streamed.svgs.size());
  streamed.summary = qorv::printer::problem_summary(reader.document());
  return streamed;
}

// Pieces cut anywhere, inside escape sequences and character definitions too, give the pages and
// the problems of the whole stream read at once.
TEST(PrintStream, PiecesOfAnySizeGiveThePagesOfTheWholeStream) {
  std::vector<std::string> inputs = {read_file(golden_report("graph-day-change")),
                                     read_file(golden_report("graph-xyz")),
                                     read_file(golden_report("polar-list")),
                                     read_file(data_path("setup_graph_line.PRN")),
                                     "ab\x1b",
                                     "a\x1b%A\xb0\x3e",
                                     "\x0c\x0c\x1b%A\xb0\x01\xb0\x0c\xb0\x1b%A\xb0\x02\xb0\r\n"};
  std::mt19937 random(20240408);
  for (int i = 0; i < 20; ++i) {
    std::string bytes(random() % 5000, '\0');
    for (auto& b : bytes) b = "\x1b%A9$2-=\r\n\x0c\x11\xb0\xb1xy"[random() % 17];
    inputs.push_back(std::move(bytes));
  }
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const PrintDocument whole = qorv::printer::interpret_print_stream(inputs[i]);
    std::vector<std::string> expected;
    for (const auto& page : whole.pages) {
      expected.push_back(qorv::printer::render_page_svg(whole, page));
    }
    for (std::size_t piece : {1UL, 2UL, 3UL, 14UL, 15UL, 16UL, 1000UL, 65536UL}) {
      SCOPED_TRACE("input " + std::to_string(i) + " in pieces of " + std::to_string(piece));
      const StreamedPages streamed = stream_in_pieces(inputs[i], piece);
      EXPECT_EQ(streamed.svgs, expected);
      EXPECT_EQ(streamed.summary, qorv::printer::problem_summary(whole));
    }
  }
}

// A stream forgets each page once it is handed out, and with it the definitions: a page holds
// only those its cells use, however many the stream makes.
TEST(PrintStream, PageHoldsOnlyTheDefinitionsItUses) {
  const std::string setup = read_file(data_path("setup_graph_line.PRN"));
  std::string bytes;
  for (int page = 0; page < 50; ++page) bytes += setup + "\x0c";
  for (int i = 0; i < 4000; ++i) bytes += "\x1b%A\xb0" + std::string(11, '\x01');
  bytes += "\xb0\r\n";
  const StreamedPages streamed = stream_in_pieces(bytes, 4096);
  ASSERT_EQ(streamed.svgs.size(), 51U);
  const PrintDocument whole = qorv::printer::interpret_print_stream(setup);
  std::set<std::int32_t> used;
  for (const auto& line : whole.pages[0].lines) {
    for (const auto& cell : line) {
      if (cell.glyph >= 0) used.insert(cell.glyph);
    }
  }
  EXPECT_EQ(streamed.most_glyphs, used.size());
  EXPECT_LT(streamed.most_glyphs, whole.glyphs.size());
}

std::string repeated(const std::string& text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// A line of more than kMaxLineBytes bytes (a device of zeros) ends the reading at its first byte
// past the bound, also when that byte comes at the end; a line end or a form feed starts the count
// again.
TEST(PrintStream, LineOfMoreThanTheBoundEndsTheReading) {
  constexpr std::size_t kBound = qorv::printer::kMaxLineBytes;
  struct Case {
    const char* name;
    std::string bytes;
    bool ran_on;
    std::size_t byte;  // 1-based, of the first byte past the bound
  };
  const std::string zeros(kBound, '\0');
  const std::vector<Case> cases = {
      {"a line of the bound", zeros + "\n" + zeros + "\x0c" + zeros, false, 0},
      {"one byte more", zeros + "x", true, kBound + 1},
      {"a second line", "ab\r\n" + zeros + "\r", true, 4 + kBound + 1},
      {"escape sequences count",
       "\x0c" +
           repeated("\x1b"
                    "2",
                    kBound / 2) +
           "x",
       true, 1 + kBound + 1},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {1000UL, 65536UL, 1UL << 20}) {
      SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(piece));
      qorv::printer::PrintStreamReader reader([](const PrintDocument&, const PrintPage&) {});
      bool fed = true;
      for (std::size_t at = 0; at < c.bytes.size() && fed; at += piece) {
        fed = reader.feed(std::string_view(c.bytes).substr(at, piece));
      }
      reader.finish();
      EXPECT_EQ(reader.ran_on(), c.ran_on);
      EXPECT_EQ(reader.ran_on_byte(), c.byte);
      EXPECT_FALSE(c.ran_on && reader.feed("more"));
    }
  }
  const PrintDocument doc = qorv::printer::interpret_print_stream(zeros + zeros);
  EXPECT_EQ(doc.first_problem, PrintProblem::kLineRunsOn);
  EXPECT_EQ(qorv::printer::problem_summary(doc),
            "byte 65537: line longer than 65536 bytes, not a printed report: read no further");
}

// ---------------------------------------------------------------------------------------------
// The command.

class PrintCommand : public ::testing::Test {
 protected:
  // Runs qorv-print with `args`; returns its exit status, stdout and stderr.
  int run(const std::string& args, std::string& out, std::string& err) {
    const std::string cmd = std::string("'") + QORV_PRINT_EXE + "' " + args + " >'" + dir_ +
                            "/out' 2>'" + dir_ + "/err'";
    const int status = std::system(cmd.c_str());
    out = read_file(dir_ + "/out");
    err = read_file(dir_ + "/err");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void copy(const std::string& from, const std::string& to) {
    write_file(dir_ + "/" + to, read_file(from));
  }
  qorv::test::ScratchDir scratch_{"qorv-print"};
  const std::string dir_ = scratch_.path().string();
};

TEST_F(PrintCommand, WritesOnePicturePerPageNextToTheInput) {
  copy(golden_report("graph-day-change"), "PRN");
  std::string out, err;
  EXPECT_EQ(run("'" + dir_ + "/PRN'", out, err), 0);
  EXPECT_EQ(out, dir_ + "/PRN-001.svg\n" + dir_ + "/PRN-002.svg\n");
  EXPECT_EQ(err, "");
  const PrintDocument doc =
      qorv::printer::interpret_print_stream(read_file(golden_report("graph-day-change")));
  EXPECT_EQ(read_file(dir_ + "/PRN-002.svg"), qorv::printer::render_page_svg(doc, doc.pages[1]));
}

// A report read from a pipe (/dev/stdin) or a FIFO has its pages in the working directory, never
// in /dev or the FIFO's folder.
TEST_F(PrintCommand, PagesOfAStreamGoIntoTheWorkingDirectory) {
  copy(golden_report("graph-day-change"), "PRN");
  std::filesystem::create_directory(dir_ + "/work");
  std::filesystem::create_directory(dir_ + "/pipes");
  ASSERT_EQ(::mkfifo((dir_ + "/pipes/report").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string command;
    std::string out;
  };
  const std::string exe = std::string("'") + QORV_PRINT_EXE + "'";
  const std::vector<Case> cases = {
      {"pipe", "cat ../PRN | " + exe + " /dev/stdin", "stdin-001.svg\nstdin-002.svg\n"},
      {"FIFO", "cat ../PRN > ../pipes/report & " + exe + " ../pipes/report",
       "report-001.svg\nreport-002.svg\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string cmd =
        "cd '" + dir_ + "/work' && { " + c.command + "; } >'" + dir_ + "/out' 2>'" + dir_ + "/err'";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << read_file(dir_ + "/err");
    EXPECT_EQ(read_file(dir_ + "/out"), c.out);
    const std::string first = c.out.substr(0, c.out.find('\n'));
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/work/" + first));
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/pipes/report-001.svg"));
}

TEST_F(PrintCommand, DamagedReportGivesItsPagesAndOneWarningLine) {
  const std::string report = read_file(golden_report("graph-day-change"));
  write_file(dir_ + "/PRN", report.substr(0, 100));
  std::string out, err;
  EXPECT_EQ(run("'" + dir_ + "/PRN'", out, err), 0);
  EXPECT_EQ(out, dir_ + "/PRN-001.svg\n");
  EXPECT_EQ(err, "qorv-print: " + dir_ +
                     "/PRN: byte 94: character definition cut short by the end of the file\n");
}

TEST_F(PrintCommand, UsageHelpAndVersion) {
  std::string out, err;
  const std::string usage = "\nusage: qorv-print [-o DIR] [--max-pages N] PRN-file\n";
  struct Case {
    const char* args;
    const char* line;
  };
  const Case kCases[] = {
      {"", "no PRN file named"},
      {"a b", "one PRN file only"},
      {"''", "the PRN file name is empty"},
      {"-x PRN", "unknown option '-x'"},
      {"PRN -o", "-o: a value is missing"},
      {"-o '' PRN", "-o: the folder name is empty"},
      {"--max-pages 0 PRN", "--max-pages: '0' is not a number from 1 to 1000000"},
      {"--max-pages=12x PRN", "--max-pages: '12x' is not a number from 1 to 1000000"},
      {"--max-pages 1000001 PRN", "--max-pages: '1000001' is not a number from 1 to 1000000"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(run(c.args, out, err), 2);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, std::string("qorv-print: ") + c.line + usage);
  }
  for (const char* args : {"--help", "-h"}) {
    EXPECT_EQ(run(args, out, err), 0);
    EXPECT_TRUE(
        out.starts_with("usage: qorv-print [-o DIR] [--max-pages N] PRN-file\n"
                        "       qorv-print --help | -h     this text\n"
                        "       qorv-print --version | -V  the program's version\n"))
        << out;
    EXPECT_NE(out.find("written; 7 the input cannot be read; 70 an internal error"),
              std::string::npos)
        << out;
    EXPECT_EQ(err, "");
  }
  for (const char* args : {"--version", "-V"}) {
    EXPECT_EQ(run(args, out, err), 0);
    EXPECT_EQ(out, std::string("qorv-print ") + QORV_VERSION + "\n");
  }
}

// Inputs and outputs that go wrong: one line on stderr with the reason, the status of qorv's
// table, nothing on stdout, and the pages of an earlier run exactly as they were, no temporary
// file left.
TEST_F(PrintCommand, FailuresLeaveTheEarlierPagesAsTheyWere) {
  const std::string report = read_file(golden_report("graph-day-change"));
  struct Case {
    const char* name;
    std::string input;    // the bytes of PRN; empty: none is made
    std::string prepare;  // a shell command run in the folder first
    std::string args;     // after the program's name
    int status;
    std::string err;  // the line, without the program's name
  };
  const std::vector<Case> cases = {
      {"missing input", "", "", "PRN", 7, "cannot read 'PRN': No such file or directory"},
      {"a folder as input", "", "mkdir PRN", "PRN", 7, "cannot read 'PRN': Is a directory"},
      {"a device of zeros", "", "", "-o . /dev/zero", 3,
       "'/dev/zero': byte 65537: a line longer than 65536 bytes, not a printed report; no page "
       "written"},
      {"form feeds without end", std::string(1001, '\x0c'), "", "PRN", 3,
       "'PRN': more than 1000 pages (see --max-pages); no page written"},
      {"more pages than asked for", report, "", "--max-pages 1 PRN", 3,
       "'PRN': more than 1 pages (see --max-pages); no page written"},
      {"a page that is a folder", report, "mkdir PRN-002.svg", "PRN", 6,
       "cannot write 'PRN-002.svg': Is a directory"},
      {"a page that is a link to the report", report, "ln -s PRN PRN-002.svg", "PRN", 2,
       "the page 'PRN-002.svg' is the report 'PRN': an output never overwrites an input; no page "
       "written"},
      {"a full disk", report, "ulimit -f 20", "PRN", 6,
       "cannot write 'PRN-001.svg': File too large"},
      {"a folder that cannot be made", report, "", "-o PRN/pages PRN", 6,
       "cannot make the output folder 'PRN/pages': Not a directory"},
      {"standard output full", report, "", "PRN >/dev/full", 6,
       "cannot write the standard output: No space left on device"},
      {"the help on a full standard output", "", "", "--help >/dev/full", 6,
       "cannot write the standard output: No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qorv::test::ScratchDir folder("qorv-print");
    const std::string dir = folder.path().string();
    if (!c.input.empty()) write_file(dir + "/PRN", c.input);
    write_file(dir + "/PRN-001.svg", "earlier page 1");
    const bool to_file = c.args.find('>') == std::string::npos;
    std::string cmd = "cd '" + dir + "' && (" + (c.prepare.empty() ? "" : c.prepare + "; ") +
                      "exec '" + QORV_PRINT_EXE + "' " + c.args + (to_file ? " >.out" : "") +
                      " 2>.err </dev/null)";
    const int status = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status);
    EXPECT_EQ(read_file(dir + "/.err"), "qorv-print: " + c.err + "\n");
    if (to_file) {
      EXPECT_EQ(read_file(dir + "/.out"), "");
    }
    EXPECT_EQ(read_file(dir + "/PRN-001.svg"), "earlier page 1");
    if (!c.input.empty()) {
      EXPECT_EQ(read_file(dir + "/PRN"), c.input);
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "PRN" || name == "PRN-001.svg" || name == "PRN-002.svg" ||
                  name == ".out" || name == ".err")
          << name;
    }
  }
}

// The pages go to -o DIR (made when missing); a page that is a symbolic link is written where it
// points, and the link stays.
TEST_F(PrintCommand, OutputFolderAndLinkedPages) {
  copy(golden_report("graph-day-change"), "PRN");
  std::string out, err;
  EXPECT_EQ(run("-o '" + dir_ + "/pages/day' '" + dir_ + "/PRN'", out, err), 0) << err;
  EXPECT_EQ(out, dir_ + "/pages/day/PRN-001.svg\n" + dir_ + "/pages/day/PRN-002.svg\n");
  EXPECT_EQ(err, "");
  const std::string first = read_file(dir_ + "/pages/day/PRN-001.svg");
  EXPECT_TRUE(first.starts_with("<?xml")) << first;

  std::filesystem::create_directory(dir_ + "/elsewhere");
  std::filesystem::create_symlink("elsewhere/first.svg", dir_ + "/PRN-001.svg");
  EXPECT_EQ(run("'" + dir_ + "/PRN'", out, err), 0) << err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ + "/PRN-001.svg"));
  EXPECT_EQ(read_file(dir_ + "/elsewhere/first.svg"), first);
}

// The pages are numbered with the digits the count needs, at least three, so that their names
// sort in page order: 999 pages have three, 1000 have four.
TEST_F(PrintCommand, PageNamesHaveTheDigitsOfTheCount) {
  for (const std::size_t pages : {999UL, 1000UL}) {
    SCOPED_TRACE(pages);
    qorv::test::ScratchDir folder("qorv-print");
    const std::string dir = folder.path().string();
    std::string bytes;
    for (std::size_t i = 1; i <= pages; ++i) bytes += "page " + std::to_string(i) + "\x0c";
    write_file(dir + "/R", bytes);
    std::string out, err;
    EXPECT_EQ(run("'" + dir + "/R'", out, err), 0) << err;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().filename() != "R") names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), pages);
    std::string listed;
    for (const auto& name : names) listed += dir + "/" + name + "\n";
    EXPECT_EQ(out, listed);
    EXPECT_EQ(names.front(), pages == 999 ? "R-001.svg" : "R-0001.svg");
    EXPECT_EQ(names.back(), pages == 999 ? "R-999.svg" : "R-1000.svg");
    EXPECT_NE(read_file(dir + "/" + names[499]).find(">500</text>"), std::string::npos);
  }
}

// A stop while the report still comes (a FIFO whose writer holds it open, pages already written
// under their temporary names): status 130 or 143, one line, the temporary files removed and the
// earlier pages as they were.
TEST_F(PrintCommand, StopWhileReadingLeavesTheEarlierPages) {
  const std::string report = read_file(golden_report("graph-day-change"));
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    qorv::test::ScratchDir folder("qorv-print");
    const std::filesystem::path dir = folder.path();
    ASSERT_EQ(::mkfifo((dir / "PRN").c_str(), 0600), 0);
    write_file((dir / "PRN-001.svg").string(), "earlier page 1");
    // Opened for reading and writing, the FIFO takes the bytes at once and never ends.
    const int writer = ::open((dir / "PRN").c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, report.data(), report.size()), static_cast<ssize_t>(report.size()));
    qorv::test::ProgramProcess print(QORV_PRINT_EXE, dir, {"PRN"});
    auto temporary_files = [&dir] {
      std::size_t n = 0;
      for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().filename().string().find(".qorv-tmp.") != std::string::npos) ++n;
      }
      return n;
    };
    print.signal_when(
        [&](pid_t pid) { return qorv::test::catches_sigint(pid) && temporary_files() >= 1; },
        signal);
    const qorv::test::ProgramRun end = print.finish();
    ::close(writer);
    EXPECT_EQ(end.status, 128 + signal);
    EXPECT_EQ(end.out, "");
    EXPECT_EQ(end.err, "qorv-print: stopped on request; no page written\n");
    EXPECT_EQ(temporary_files(), 0U);
    EXPECT_EQ(read_file((dir / "PRN-001.svg").string()), "earlier page 1");
  }
}

}  // namespace
