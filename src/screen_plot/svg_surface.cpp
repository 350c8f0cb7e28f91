// The drawing surface rendered into SVG pictures, written in place after every flush.
#include "screen_plot/svg_surface.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <utility>

#include "util/output_commit.h"
#include "util/run_stop.h"
#include "util/stop_request.h"
#include "util/text_file.h"

namespace qorv::screen_plot {
namespace {

constexpr std::string_view kClosingTag = "</svg>\n";
// Line widths of the two segment styles, surface units.
constexpr std::string_view kThinWidth = "1";
constexpr std::string_view kThickWidth = "2.5";

// A coordinate with at most two decimals, without trailing zeros ("160", "264.5", "-3.25").
std::string number(float value) {
  // Enough for 28 digits before the point with a sign. A longer finite value makes to_chars fail
  // and comes out as "0".
  std::array<char, 32> buf{};
  const auto [end, ec] =
      std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, 2);
  std::string s = ec == std::errc() ? std::string(buf.data(), end) : std::string("0");
  // Zeros are stripped only behind a decimal point, so a plain "0" is never emptied. "264.50"
  // becomes "264.5", and "160.00" becomes "160." and then "160".
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A tiny negative such as -0.001 is rounded to "-0.00" and stripped to "-0".
  if (s == "-0") s = "0";
  return s;
}

// Character data or an attribute value: the XML special characters as references, control
// characters (not allowed in XML) as blanks, bytes from 128 as the Latin-1 character of that code.
std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // Where char is signed, the byte 0xE9 would compare as -23 and be blanked as a control
    // character, so the ranges are tested on the unsigned code.
    const auto code = static_cast<unsigned char>(ch);
    switch (ch) {
      case '&':
        out += "&amp;";
        continue;
      case '<':
        out += "&lt;";
        continue;
      case '>':
        out += "&gt;";
        continue;
      case '"':
        out += "&quot;";
        continue;
      case '\'':
        out += "&apos;";
        continue;
      default:
        break;
    }
    if (code < 0x20 || code == 0x7F) {
      out += ' ';
    } else if (code >= 0x80) {
      // Numeric references keep the output pure ASCII, which agrees with the UTF-8 declaration in
      // head(). Byte 0xE9 becomes "&#233;".
      out += "&#" + std::to_string(code) + ";";
    } else {
      out += ch;
    }
  }
  return out;
}

// The SVG font family of a typeface name of the description.
std::string font_family(std::string_view typeface) {
  if (typeface == "TMS RMN") return "'Times New Roman', Times, serif";
  if (typeface == "HELV") return "Helvetica, Arial, sans-serif";
  if (typeface == "COURIER") return "'Courier New', Courier, monospace";
  return "'" + std::string(typeface) + "', serif";
}

// The width of a font (its character width against its height) as a font stretch: the normal
// width is 9 units at height 13.
std::string_view font_stretch(const SurfaceFont& font) {
  // Integer per mille of the normal proportion. H13W9 gives 117000 / 117 = 1000, normal; H13W8
  // gives 888, semi-condensed; H13W7 gives 777, condensed. A height of 0 or less counts as normal,
  // which also avoids the division by zero.
  const int per_mille = font.height > 0 ? font.width * 13 * 1000 / (font.height * 9) : 1000;
  if (per_mille >= 940) return "normal";
  if (per_mille >= 810) return "semi-condensed";
  if (per_mille >= 690) return "condensed";
  return "extra-condensed";
}

std::string head(int number) {
  const std::string w = std::to_string(SvgSurface::kWidth);
  const std::string h = std::to_string(SvgSurface::kHeight);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
         w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h + "\">\n" +
         "<title>qorv screen plot " + std::to_string(number) + "</title>\n" +
         "<rect x=\"0\" y=\"0\" width=\"" + w + "\" height=\"" + h + "\" fill=\"white\"/>\n";
}

}  // namespace

// Reads the description as one-letter codes from left to right, starting from the defaults of
// SurfaceFont. Unknown characters are skipped, and of a repeated code the last valid one wins.
SurfaceFont parse_font(std::string_view d) {
  SurfaceFont font;
  std::size_t i = 0;
  const auto read_number = [&d, &i](int& value) {
    int v = 0;
    const auto [end, ec] = std::from_chars(d.data() + i, d.data() + d.size(), v);
    // A missing, overflowing or non-positive number keeps the previous value and does not move i,
    // so its characters are then read as codes and skipped if unknown.
    if (ec != std::errc() || v <= 0) return;
    value = v;
    i = static_cast<std::size_t>(end - d.data());
  };
  while (i < d.size()) {
    const char ch = d[i++];
    switch (ch) {
      case 'T':
        if (i < d.size() && d[i] == '\'') {
          const std::size_t close = d.find('\'', i + 1);
          // Without a closing quote the typeface takes the whole rest of the description, and no
          // further codes are read.
          const std::size_t stop = close == std::string_view::npos ? d.size() : close;
          font.typeface = std::string(d.substr(i + 1, stop - i - 1));
          i = close == std::string_view::npos ? d.size() : close + 1;
        }
        break;
      case 'H':
        read_number(font.height);
        break;
      case 'W':
        read_number(font.width);
        break;
      case 'B':
        font.bold = true;
        break;
      case 'I':
        font.italic = true;
        break;
      default:
        break;
    }
  }
  return font;
}

SvgSurface::SvgSurface() : SvgSurface(std::filesystem::path()) {}

// With a limit of at least 2, the kept background (at most half the limit) always leaves room for
// a new element in a continuation picture.
SvgSurface::SvgSurface(std::filesystem::path directory, std::size_t max_elements)
    : directory_(std::move(directory)), max_elements_(max_elements < 2 ? 2 : max_elements) {}

SvgSurface::~SvgSurface() { abandon(); }

void SvgSurface::abandon() {
  // fd_ is reset as it is closed, so a second call, as from the destructor, does not close the
  // descriptor again.
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  pending_.clear();
  // Each picture's temporary file goes; the pictures of an earlier run stay as they were.
  pictures_.clear();
}

std::filesystem::path SvgSurface::picture_path(int number) const {
  std::array<char, 32> name{};
  std::snprintf(name.data(), name.size(), "PLOT%04d.SVG", number);
  return directory_ / name.data();
}

void SvgSurface::clear() {
  // Must precede start_picture(), which closes the file these elements belong to and resets
  // body_end_.
  write_pending();
  start_picture();
  background_.clear();
  background_elements_ = 0;
  in_background_ = true;
}

void SvgSurface::select_font(std::string_view description) { font_ = parse_font(description); }

void SvgSurface::segment(int style, float x0, float y0, float x1, float y1) {
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  // The trailing newline matters: every element is exactly one line, and remember_texts() splits
  // the background at the line ends. Style 2 is thick, any other style thin.
  add("<line x1=\"" + number(x0) + "\" y1=\"" + number(y0) + "\" x2=\"" + number(x1) + "\" y2=\"" +
          number(y1) + "\" stroke=\"black\" stroke-width=\"" +
          std::string(style == 2 ? kThickWidth : kThinWidth) + "\" stroke-linecap=\"round\"/>\n",
      false);
}

void SvgSurface::text(float x, float y, std::string_view text) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  std::string element = "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\" font-family=\"" +
                        escaped(font_family(font_.typeface)) + "\" font-size=\"" +
                        std::to_string(font_.height) + "\"";
  if (font_.bold) element += " font-weight=\"bold\"";
  if (font_.italic) element += " font-style=\"italic\"";
  const std::string_view stretch = font_stretch(font_);
  if (stretch != "normal") element += " font-stretch=\"" + std::string(stretch) + "\"";
  // escaped() turns line breaks in the text into blanks, so the element stays on one line. The
  // finished string holds place, font and characters, and so serves as the key for finding
  // duplicates in texts_.
  element += " xml:space=\"preserve\">" + escaped(text) + "</text>\n";
  add(element, true);
}

void SvgSurface::flush() {
  write_pending();
  in_background_ = false;
}

void SvgSurface::close() {
  // Needs the open descriptor, so it comes before close_picture().
  write_pending();
  close_picture();
  // The pictures go in place together, once the run (or its pass) has drawn them all.
  for (util::OutputCommit& picture : pictures_) {
    if (const int error = picture.commit(); error != 0) {
      pictures_.clear();
      util::write_stop(picture.path(), error);
    }
  }
  pictures_.clear();
}

void SvgSurface::close_picture() {
  if (fd_ < 0) return;
  const int fd = std::exchange(fd_, -1);
  // close() can report a write error that was held back until now, so its result counts. fd_ is
  // already -1 here, and abandon() will not close the descriptor twice.
  if (::close(fd) != 0 && errno != EINTR) fail_closed(errno);
}

void SvgSurface::fail_closed(int error) {
  const std::string path = picture_path(number_).string();
  abandon();
  util::write_stop(path, error);
}

void SvgSurface::start_picture() {
  // Closed before the number advances, so that a failure here names the picture being closed and a
  // later one names the new picture.
  close_picture();
  ++number_;
  body_end_ = 0;
  util::OutputCommit& picture = pictures_.emplace_back();
  if (const int error = picture.begin(picture_path(number_).string()); error != 0) {
    fail_closed(error);
  }
  fd_ = util::open_file(picture.write_path(), picture.open_flags());
  if (fd_ < 0) fail_closed(errno);
  const std::string h = head(number_);
  // From here on the file is open, so errors go through fail(), which closes it; the earlier ones
  // go straight to fail_closed().
  if (const int error = write_at(h, 0); error != 0) fail(error);
  body_end_ = static_cast<long long>(h.size());
  texts_.clear();
  // The closing tag follows the head at once, so a picture without elements is a complete document
  // too.
  if (const int error = write_at(kClosingTag, body_end_); error != 0) fail(error);
  elements_ = 0;
}

void SvgSurface::add(const std::string& element, bool is_text) {
  // Drawing before any clear starts the first picture.
  if (number_ == 0) {
    start_picture();
    in_background_ = true;
  }
  // Tested before the limit, so a repeated text never starts a new picture.
  if (is_text && texts_.count(element) != 0) return;
  // With a limit of 4 and a background of 2 elements, the fifth element starts a picture with
  // those 2 and becomes its third. background_ itself is not changed, so later continuations begin
  // with the same elements.
  if (elements_ >= max_elements_) {
    // The picture is full: continue in the next one, on the same background.
    write_pending();
    start_picture();
    pending_ = background_;
    elements_ = background_elements_;
    remember_texts(background_);
    in_background_ = false;
    // start_picture() emptied texts_ and the background refilled it, so the text may be a
    // duplicate in the new picture although it was none in the old one.
    if (is_text && texts_.count(element) != 0) return;
  }
  pending_ += element;
  ++elements_;
  if (is_text) texts_.insert(element);
  // The background is kept while it fills at most half a picture.
  if (in_background_ && background_elements_ < max_elements_ / 2) {
    background_ += element;
    ++background_elements_;
  }
}

void SvgSurface::remember_texts(const std::string& elements) {
  std::size_t start = 0;
  while (start < elements.size()) {
    const std::size_t end = elements.find('\n', start);
    // The newline is included, because the strings that add() puts into texts_ end with it.
    const std::size_t stop = end == std::string::npos ? elements.size() : end + 1;
    if (elements.compare(start, 5, "<text") == 0)
      texts_.insert(elements.substr(start, stop - start));
    start = stop;
  }
}

// With body_end_ at 1000 and 200 pending bytes, the elements go to offset 1000, over the old tag,
// and the new tag to 1200. The file only grows, so nothing of an old tag remains behind the new
// one. body_end_ moves only after both writes succeed.
void SvgSurface::write_pending() {
  if (fd_ < 0 || pending_.empty()) return;
  if (const int error = write_at(pending_, body_end_); error != 0) fail(error);
  const long long end = body_end_ + static_cast<long long>(pending_.size());
  if (const int error = write_at(kClosingTag, end); error != 0) fail(error);
  body_end_ = end;
  pending_.clear();
}

// Writes at explicit offsets, so the file position plays no part. A short write goes on with the
// remaining bytes, and a write of 0 bytes is reported as EIO instead of looping forever.
int SvgSurface::write_at(std::string_view bytes, long long offset) const {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(offset + static_cast<long long>(done)));
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    // An interrupted write is repeated unless a stop was requested; only then does EINTR reach the
    // caller, and fail() treats it as a stop request.
    if (n < 0 && errno == EINTR && !util::stop_requested()) continue;
    return n < 0 ? errno : EIO;
  }
  return 0;
}

void SvgSurface::fail(int error) {
  ::close(std::exchange(fd_, -1));
  if (error == EINTR) {
    // The temporary files are given up before the call below can throw.
    abandon();
    util::throw_if_stop_requested();
  }
  fail_closed(error);
}

}  // namespace qorv::screen_plot
