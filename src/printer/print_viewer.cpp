// The printer report viewer: the printer's reading of the stream and the SVG drawing of a page.
#include "printer/print_viewer.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace qorv::printer {

namespace {

constexpr std::uint8_t kFirstGraphic = 0x20;  // blank
constexpr std::uint8_t kLastText = 0x7E;
// A user-defined character occupies 11 of the 12 dot columns of its cell; the 12th stays empty.
constexpr int kCellDotColumns = kCellWidth / kDotColumnPitch;
static_assert(kCellDotColumns > kPatternColumns);

bool is_graphic(int byte) { return byte >= kFirstGraphic && byte <= kLastText; }

void append_int(std::string& out, long long v) { out += std::to_string(v); }

// A length in units written in points (5 units to the point), with one decimal.
void append_points(std::string& out, long long units) {
  const long long tenths = units * 2;
  append_int(out, tenths / 10);
  out += '.';
  append_int(out, tenths % 10);
  out += "pt";
}

void append_escaped(std::string& out, std::uint8_t byte) {
  switch (byte) {
    case '&':
      out += "&amp;";
      return;
    case '<':
      out += "&lt;";
      return;
    case '>':
      out += "&gt;";
      return;
    default:
      out += static_cast<char>(byte);
  }
}

long long cell_left(std::size_t column) {
  return kPageMarginX + static_cast<long long>(column) * kCellWidth;
}
long long line_top(std::size_t line) {
  return kPageMarginY + static_cast<long long>(line) * kLinePitch;
}

void append_text(std::string& out, const PrintLine& line, std::size_t index) {
  for (std::size_t c = 0; c < line.size();) {
    if (cell_kind(line[c]) != CellKind::kText) {
      ++c;
      continue;
    }
    out += "<text x=\"";
    append_int(out, cell_left(c));
    out += "\" y=\"";
    append_int(out, line_top(index) + kTextBaseline);
    out += "\">";
    for (; c < line.size() && cell_kind(line[c]) == CellKind::kText; ++c) {
      append_escaped(out, line[c].byte);
    }
    out += "</text>\n";
  }
}

// The dots of a line, row by row, as maximal runs of neighbouring dot columns. The 12th dot column
// of every cell is empty, so a run never reaches into the next cell.
void append_dots(std::string& out, const PrintDocument& doc, const PrintLine& line,
                 std::size_t index) {
  const std::size_t columns = line.size() * kCellDotColumns;
  auto dot = [&](int row, std::size_t d) {
    const PrintCell& cell = line[d / kCellDotColumns];
    if (cell_kind(cell) != CellKind::kGlyph) return false;
    const auto& pattern = doc.glyphs[static_cast<std::size_t>(cell.glyph)];
    return dot_set(pattern, row, static_cast<int>(d % kCellDotColumns));
  };
  for (int row = 0; row < kDotRows; ++row) {
    for (std::size_t d = 0; d < columns;) {
      if (!dot(row, d)) {
        ++d;
        continue;
      }
      const std::size_t first = d;
      while (d < columns && dot(row, d)) ++d;
      const long long run = static_cast<long long>(d - first);
      out += "<rect x=\"";
      append_int(out, kPageMarginX + static_cast<long long>(first) * kDotColumnPitch);
      out += "\" y=\"";
      append_int(out, line_top(index) + row * kDotRowPitch);
      out += "\" width=\"";
      append_int(out, (run - 1) * kDotColumnPitch + kDotSize);
      out += "\" height=\"";
      append_int(out, kDotSize);
      out += "\"/>\n";
    }
  }
}

// An empty box where the text's capitals stand.
void append_placeholders(std::string& out, const PrintLine& line, std::size_t index) {
  for (std::size_t c = 0; c < line.size(); ++c) {
    if (cell_kind(line[c]) != CellKind::kPlaceholder) continue;
    out += "<rect x=\"";
    append_int(out, cell_left(c) + 6);
    out += "\" y=\"";
    append_int(out, line_top(index) + 2);
    out += "\" width=\"24\" height=\"36\"/>\n";
  }
}

}  // namespace

PrintStreamReader::PrintStreamReader(PageSink sink, bool keep_every_definition)
    : sink_(std::move(sink)), keep_every_definition_(keep_every_definition) {
  glyph_.fill(-1);
}

bool PrintStreamReader::feed(std::string_view bytes) {
  if (ran_on_ || finished_) return !ran_on_;
  pending_.append(bytes);
  read_pending();
  return !ran_on_;
}

void PrintStreamReader::finish() {
  if (finished_) return;
  finished_ = true;
  if (!ran_on_) read_pending();
  if (!line_.empty()) print_line();
  if (pages_out_ == 0 || page_has_ink()) new_page();
}

// Reads what is pending, up to an escape sequence that may go on in the next piece.
void PrintStreamReader::read_pending() {
  while (pos_ < pending_.size()) {
    const auto byte = static_cast<std::uint8_t>(pending_[pos_]);
    if (base_ + pos_ - line_start_ >= kMaxLineBytes && byte != util::kPrinterLf &&
        byte != util::kPrinterFf) {
      ran_on_ = true;
      ran_on_byte_ = base_ + pos_ + 1;
      note(PrintProblem::kLineRunsOn, base_ + pos_);
      break;
    }
    if (!finished_ && byte == util::kPrinterEsc && pending_.size() - pos_ < kLongestSequence) {
      break;
    }
    step();
  }
  pending_.erase(0, pos_);
  base_ += pos_;
  pos_ = 0;
  if (ran_on_) pending_.clear();
}

// The byte at pos_ + k, or -1 past the end of what is pending.
int PrintStreamReader::at(std::size_t k) const {
  return pos_ + k < pending_.size() ? static_cast<std::uint8_t>(pending_[pos_ + k]) : -1;
}

// A problem found at the 0-based stream position `where`.
void PrintStreamReader::note(PrintProblem problem, std::size_t where) {
  if (doc_.problem_count == 0) {
    doc_.first_problem = problem;
    doc_.first_problem_byte = where + 1;
  }
  ++doc_.problem_count;
}

void PrintStreamReader::step() {
  const auto byte = static_cast<std::uint8_t>(pending_[pos_]);
  if (byte == util::kPrinterEsc) {
    escape();
    return;
  }
  ++pos_;
  if (byte == util::kPrinterLf) {
    end_line();
    return;
  }
  if (byte == util::kPrinterFf) {
    end_page();
    return;
  }
  if (byte < kFirstGraphic) return;  // CR and unknown control bytes move nothing
  put(byte);
}

void PrintStreamReader::put(std::uint8_t byte) {
  if (line_.size() >= kMaxPrintColumns) {
    if (!line_overflow_noted_) note(PrintProblem::kLineTooLong, base_ + pos_ - 1);
    line_overflow_noted_ = true;
    return;
  }
  std::int32_t& glyph = glyph_[byte];
  if (defined_[byte] && glyph < 0) {
    glyph = static_cast<std::int32_t>(doc_.glyphs.size());
    doc_.glyphs.push_back(patterns_[byte]);
  }
  line_.push_back(PrintCell{byte, glyph});
}

// A line feed: the line is printed and the paper moves on one line, to the next form after the
// last line of a page.
void PrintStreamReader::end_line() {
  line_start_ = base_ + pos_;
  print_line();
  if (page_.lines.size() >= kPageLines) new_page();
}

// A form feed prints what the line holds and moves the paper to the top of the next form.
void PrintStreamReader::end_page() {
  line_start_ = base_ + pos_;
  if (!line_.empty()) print_line();
  new_page();
}

void PrintStreamReader::print_line() {
  assert(page_.lines.size() < kPageLines && "a full page has moved on to the next form");
  page_.lines.push_back(std::move(line_));
  line_ = {};
  line_overflow_noted_ = false;
}

// The page goes to the sink; a stream read piece by piece forgets it and the definitions it used.
void PrintStreamReader::new_page() {
  ++pages_out_;
  sink_(doc_, page_);
  page_ = {};
  if (keep_every_definition_) return;
  doc_.glyphs.clear();
  glyph_.fill(-1);
}

bool PrintStreamReader::page_has_ink() const {
  for (const auto& line : page_.lines) {
    for (const auto& cell : line) {
      if (cell_kind(cell) != CellKind::kBlank) return true;
    }
  }
  return false;
}

// pos_ is at an ESC: consumes the sequence.
void PrintStreamReader::escape() {
  const int c1 = at(1);
  if (c1 < 0) return truncated();
  switch (c1) {
    case util::kLoadStart:
    case util::kModeSelect:
    case util::kGraphEnd:
    case util::kListEnd:
      pos_ += 2;
      return;
    case util::kPercent:
      return percent_sequence();
    default:
      return unknown(1, c1);
  }
}

void PrintStreamReader::percent_sequence() {
  const int c2 = at(2);
  if (c2 < 0) return truncated();
  if (c2 == util::kCharacterHeader) return character_definition();
  if (c2 != util::kSpacing) return unknown(2, c2);
  const int c3 = at(3);
  if (c3 < 0) return truncated();
  if (c3 != util::kPrinterCr && c3 != util::kPrinterDc1) return unknown(3, c3);
  pos_ += 4;
}

// ESC "%" "A", the character code and its 11 pattern bytes (binary: any byte value is a pattern).
void PrintStreamReader::character_definition() {
  const int code = at(3);
  if (code < 0) return truncated();
  CharacterPattern pattern{};
  std::size_t read = 0;
  for (; read < pattern.size(); ++read) {
    const int b = at(4 + read);
    if (b < 0) break;
    pattern[read] = static_cast<std::uint8_t>(b);
  }
  if (read < pattern.size()) note(PrintProblem::kDefinitionCutShort, base_ + pos_);
  // The columns that did arrive define the character; the missing ones stay empty.
  const auto c = static_cast<std::size_t>(code);
  defined_[c] = true;
  patterns_[c] = pattern;
  glyph_[c] = -1;
  if (keep_every_definition_) {
    glyph_[c] = static_cast<std::int32_t>(doc_.glyphs.size());
    doc_.glyphs.push_back(pattern);
  }
  pos_ += 4 + read;
}

// The stream ends inside a sequence: its bytes print nothing.
void PrintStreamReader::truncated() {
  note(PrintProblem::kTruncatedEscape, base_ + pos_);
  pos_ = pending_.size();
}

// The sequence matched up to (not including) byte `k` of it, whose value `c` is unknown there: a
// graphic byte is the unknown command and goes with it; any other byte is read on its own.
void PrintStreamReader::unknown(std::size_t k, int c) {
  note(PrintProblem::kUnknownEscape, base_ + pos_);
  pos_ += is_graphic(c) ? k + 1 : k;
}

PrintDocument interpret_print_stream(std::string_view bytes) {
  PrintDocument whole;
  PrintStreamReader reader(
      [&whole](const PrintDocument&, const PrintPage& page) { whole.pages.push_back(page); }, true);
  reader.feed(bytes);
  reader.finish();
  std::vector<PrintPage> pages = std::move(whole.pages);
  whole = reader.document();
  whole.pages = std::move(pages);
  return whole;
}

bool dot_set(const CharacterPattern& pattern, int row, int column) {
  if (row < 0 || row >= kDotRows || column < 0 || column >= kPatternColumns) return false;
  return ((static_cast<unsigned>(pattern[static_cast<std::size_t>(column)]) >>
           static_cast<unsigned>(row)) &
          1U) != 0;
}

std::vector<std::string> dot_matrix(const CharacterPattern& pattern) {
  std::vector<std::string> rows;
  for (int row = 0; row < kDotRows; ++row) {
    std::string text;
    for (int column = 0; column < kPatternColumns; ++column) {
      text += dot_set(pattern, row, column) ? '#' : '.';
    }
    rows.push_back(std::move(text));
  }
  return rows;
}

CellKind cell_kind(const PrintCell& cell) {
  if (cell.glyph >= 0) return CellKind::kGlyph;
  if (cell.byte == ' ') return CellKind::kBlank;
  if (cell.byte > kLastText) return CellKind::kPlaceholder;
  assert(cell.byte > ' ' && "control bytes never become cells");
  return CellKind::kText;
}

std::string problem_summary(const PrintDocument& doc) {
  if (doc.problem_count == 0) return {};
  std::string text = "byte " + std::to_string(doc.first_problem_byte) + ": ";
  switch (doc.first_problem) {
    case PrintProblem::kNone:
      break;
    case PrintProblem::kTruncatedEscape:
      text += "escape sequence cut short by the end of the file";
      break;
    case PrintProblem::kDefinitionCutShort:
      text += "character definition cut short by the end of the file";
      break;
    case PrintProblem::kUnknownEscape:
      text += "unknown escape sequence skipped";
      break;
    case PrintProblem::kLineTooLong:
      text += "line longer than " + std::to_string(kMaxPrintColumns) +
              " columns, the rest of it dropped";
      break;
    case PrintProblem::kLineRunsOn:
      text += "line longer than " + std::to_string(kMaxLineBytes) +
              " bytes, not a printed report: read no further";
      break;
  }
  if (doc.problem_count > 1) {
    text += " (and " + std::to_string(doc.problem_count - 1) + " more problem";
    text += doc.problem_count > 2 ? "s)" : ")";
  }
  return text;
}

std::string line_bytes(const PrintLine& line) {
  std::string text;
  for (const auto& cell : line) text += static_cast<char>(cell.byte);
  return text;
}

std::string render_page_svg(const PrintDocument& doc, const PrintPage& page) {
  std::size_t columns = kMinPageColumns;
  for (const auto& line : page.lines) columns = std::max(columns, line.size());
  const std::size_t lines = std::max<std::size_t>(page.lines.size(), 1);
  const long long width = 2LL * kPageMarginX + static_cast<long long>(columns) * kCellWidth;
  const long long height = 2LL * kPageMarginY + static_cast<long long>(lines) * kLinePitch;

  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
  append_points(out, width);
  out += "\" height=\"";
  append_points(out, height);
  out += "\" viewBox=\"0 0 ";
  append_int(out, width);
  out += ' ';
  append_int(out, height);
  out += "\">\n<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
  out += "<g font-family=\"monospace\" font-size=\"";
  append_int(out, kFontSize);
  out += "\" fill=\"#000\">\n";
  for (std::size_t i = 0; i < page.lines.size(); ++i) append_text(out, page.lines[i], i);
  out += "</g>\n<g fill=\"#000\">\n";
  for (std::size_t i = 0; i < page.lines.size(); ++i) append_dots(out, doc, page.lines[i], i);
  out += "</g>\n<g fill=\"none\" stroke=\"#000\" stroke-width=\"3\">\n";
  for (std::size_t i = 0; i < page.lines.size(); ++i) append_placeholders(out, page.lines[i], i);
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace qorv::printer
