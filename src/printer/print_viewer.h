// The printer report viewer: reads the byte stream of a printed report as the printer would and
// draws each printed page as an SVG picture.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "util/printer_bytes.h"

namespace qorv::printer {

// A user-defined character: one pattern byte per dot column, 11 columns from left to right; one bit
// per dot row, bit value 1 the top row and bit value 128 the bottom one. In this order the level
// characters 0xB0..0xB9, 0xC1..0xC6 show the shapes of the level digits they stand for (0xB4 draws
// a "4" in rows 1 to 5) and the rule character 0xAE is one dot at the middle of those rows.
inline constexpr int kPatternColumns = 11;
inline constexpr int kDotRows = 8;
using CharacterPattern = std::array<std::uint8_t, kPatternColumns>;

// True when the pattern has a dot in `row` (0 = top, 0..7) of `column` (0 = left, 0..10); false for
// positions outside the pattern.
bool dot_set(const CharacterPattern& pattern, int row, int column);
// The pattern as kDotRows texts of kPatternColumns characters, top row first: '#' a dot, '.' none.
std::vector<std::string> dot_matrix(const CharacterPattern& pattern);

// One character cell of a printed line.
struct PrintCell {
  std::uint8_t byte = ' ';
  // Index into PrintDocument::glyphs of the definition the byte had when it was printed; -1 when
  // the byte was no user-defined character.
  std::int32_t glyph = -1;
};

enum class CellKind {
  kBlank,        // an undefined blank
  kText,         // an undefined byte 0x21..0x7E: drawn as text
  kGlyph,        // a user-defined character: drawn as dots from its pattern
  kPlaceholder,  // an undefined byte above 0x7E: drawn as an empty box
};
CellKind cell_kind(const PrintCell& cell);

using PrintLine = std::vector<PrintCell>;

struct PrintPage {
  std::vector<PrintLine> lines;
};

enum class PrintProblem {
  kNone,
  kTruncatedEscape,     // the file ends inside an escape sequence
  kDefinitionCutShort,  // the file ends inside a character definition
  kUnknownEscape,       // an escape sequence the printer does not know (skipped)
  kLineTooLong,         // a line reaches past kMaxPrintColumns (the rest of it is dropped)
  kLineRunsOn,  // a line of more than kMaxLineBytes bytes: no printed report (read no further)
};

// The printer's page length on continuous forms: 11 inches at 6 lines to the inch. After this many
// line feeds since the top of the form the paper is at the top of the next form, form feed or not.
// The report's set-up sequences load characters and select the print mode and spacing; none of them
// sets another length, so the printer keeps this one.
inline constexpr std::size_t kPageLines = 66;

// The printer's carriage: cells beyond this column of a line are dropped. The report's longest
// printed line holds 138 cells.
inline constexpr std::size_t kMaxPrintColumns = 400;

// Bytes of one line, control bytes and escape sequences included, beyond which a stream is no
// printed report (a device of zeros, a binary file): the report's longest line, its set-up line,
// has 258 bytes. Reading stops there, so that such a stream ends the reading however long it is.
inline constexpr std::size_t kMaxLineBytes = 65536;

struct PrintDocument {
  std::vector<CharacterPattern> glyphs;  // the character definitions the cells refer to
  std::vector<PrintPage> pages;          // at least one page (none while a stream is read)
  PrintProblem first_problem = PrintProblem::kNone;
  std::size_t first_problem_byte = 0;  // 1-based position in the stream of the first problem
  std::size_t problem_count = 0;
};

// The printer reading a stream. Load start ESC "$" and character header ESC "%" "A" + code + 11
// pattern bytes define user-defined characters; mode select ESC "2", the spacings ESC "%" "9" CR
// (also the rule start) and ESC "%" "9" DC1 (also the header start), the ends ESC "-" and ESC "="
// are consumed; LF ends a line (a CR is consumed, so CR LF ends a line too); form feed ends a
// page, and so does the line feed of a page's kPageLines-th line (a form feed there then leaves a
// blank sheet, as on the paper); other control bytes are skipped; every other byte is one cell. A
// page after the last form feed that holds nothing but blanks is no page (the form feed line of a
// report ends it), unless it is the only one. An unknown escape sequence is ESC and, when it is a
// graphic byte, the byte after it. A line of more than kMaxLineBytes bytes ends the reading.
//
// The stream comes piece by piece, cut anywhere (an escape sequence may span two pieces), and
// each page goes to the sink as soon as it ends, then is forgotten: memory stays flat however long
// the stream is. The document the sink sees holds the problems so far and the definitions the
// page's cells refer to; its `pages` stay empty.
class PrintStreamReader {
 public:
  using PageSink = std::function<void(const PrintDocument& doc, const PrintPage& page)>;
  // With `keep_every_definition`, the document keeps every character definition met, in stream
  // order, and the cells of every page refer to them (a whole document read at once); otherwise
  // it keeps only those of the page being read.
  explicit PrintStreamReader(PageSink sink, bool keep_every_definition = false);

  // Reads the next bytes of the stream; false once a line has run on past kMaxLineBytes (the bytes
  // from there on are not read).
  bool feed(std::string_view bytes);
  // The end of the stream: what waits is read to its end, and the last page goes to the sink.
  void finish();

  // The problems met so far, and the definitions of the current page.
  const PrintDocument& document() const { return doc_; }
  // Pages handed to the sink so far.
  std::size_t pages() const { return pages_out_; }
  // Whether a line ran on past kMaxLineBytes, and the 1-based position of its byte that did.
  bool ran_on() const { return ran_on_; }
  std::size_t ran_on_byte() const { return ran_on_byte_; }

 private:
  // The longest escape sequence: ESC "%" "A", the code and its 11 pattern bytes.
  static constexpr std::size_t kLongestSequence = 4 + kPatternColumns;

  void read_pending();
  int at(std::size_t k) const;
  void note(PrintProblem problem, std::size_t where);
  void step();
  void put(std::uint8_t byte);
  void end_line();
  void end_page();
  void print_line();
  void new_page();
  bool page_has_ink() const;
  void escape();
  void percent_sequence();
  void character_definition();
  void truncated();
  void unknown(std::size_t k, int c);

  PageSink sink_;
  bool keep_every_definition_;
  std::string pending_;         // bytes fed and not yet read
  std::size_t pos_ = 0;         // the next byte of pending_ to read
  std::size_t base_ = 0;        // stream position of pending_[0]
  std::size_t line_start_ = 0;  // stream position of the current line's first byte
  bool finished_ = false;
  bool ran_on_ = false;
  std::size_t ran_on_byte_ = 0;
  // Per code: whether it is defined, its pattern, and the index of the pattern in doc_.glyphs
  // (-1 while the current page has not used it since its definition).
  std::array<bool, 256> defined_{};
  std::array<CharacterPattern, 256> patterns_{};
  std::array<std::int32_t, 256> glyph_{};
  PrintDocument doc_;
  PrintPage page_;
  PrintLine line_;
  bool line_overflow_noted_ = false;
  std::size_t pages_out_ = 0;
};

// Reads a whole printer stream at once (PrintStreamReader, every definition kept).
PrintDocument interpret_print_stream(std::string_view bytes);

// One line describing the problems met ("byte 259: escape sequence cut short by the end of the
// file"), without line end; empty when the stream read cleanly.
std::string problem_summary(const PrintDocument& doc);

// The bytes of a line's cells, one per cell.
std::string line_bytes(const PrintLine& line);

// Page geometry, in SVG units of 1/360 inch: a cell is 1/10 inch wide and 1/6 inch high (10
// characters to the inch, 6 lines to the inch); dot columns are 1/120 inch apart and dot rows 1/72
// inch, and a dot is 1/72 inch across. Column c (1-based) of line l (1-based) has its top left
// corner at (kPageMarginX + (c - 1) kCellWidth, kPageMarginY + (l - 1) kLinePitch).
inline constexpr int kUnitsPerInch = 360;
inline constexpr int kCellWidth = 36;
inline constexpr int kLinePitch = 60;
inline constexpr int kDotColumnPitch = 3;
inline constexpr int kDotRowPitch = 5;
inline constexpr int kDotSize = 5;
inline constexpr int kPageMarginX = 36;
inline constexpr int kPageMarginY = 60;
// Monospace text whose advance (0.6 em) is one cell; its baseline lies this far below the cell top,
// so that capitals and digits are centred on the dot rows 1 to 5 of the user-defined characters.
inline constexpr int kFontSize = 60;
inline constexpr int kTextBaseline = 40;
// A page is at least this many columns wide and one line high.
inline constexpr std::size_t kMinPageColumns = 80;

// The page as an SVG document: one text element per word of ordinary characters (XML-escaped), one
// rectangle per horizontal run of dots of the user-defined characters, one box per placeholder.
std::string render_page_svg(const PrintDocument& doc, const PrintPage& page);

}  // namespace qorv::printer
