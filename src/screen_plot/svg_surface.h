// The drawing surface rendered into SVG pictures PLOT0001.SVG, PLOT0002.SVG, ...
//
// One surface unit is one SVG user unit (y downwards on both); the picture is 640 x 480 units.
// Every clear starts the next picture. After every flush the current picture file is a complete
// SVG document: the elements drawn since the last flush are written in place of its closing tag,
// which is then written again, so neither memory nor the work of a flush grows with the picture.
// A text already in the picture (same place, font and characters) is not written again.
// A picture holds at most `max_elements` elements; one more continues in the next picture, which
// starts with the background of the picture (what was drawn between its clear and its first
// flush: the dial grid and the labels). A picture that cannot be written stops the run (exit
// status 6, "qorv: cannot write 'PLOT0001.SVG': <reason>"); the picture is first put back to the
// complete document of its last flush, so that what was drawn before the failure stays whole.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "screen_plot/drawing_surface.h"
#include "util/output_commit.h"

namespace qorv::screen_plot {

// A font of the surface, from a description text such as "T'TMS RMN'H13W9B": T'typeface',
// H height and W width in surface units, B bold, I italic; blanks are ignored.
struct SurfaceFont {
  std::string typeface = "TMS RMN";
  int height = 13;
  int width = 9;
  bool bold = false;
  bool italic = false;
};
SurfaceFont parse_font(std::string_view description);

class SvgSurface final : public DrawingSurface {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
  static constexpr std::size_t kMaxPictureElements = 200000;

  // Pictures in the working directory.
  SvgSurface();
  explicit SvgSurface(std::filesystem::path directory,
                      std::size_t max_elements = kMaxPictureElements);
  ~SvgSurface() override;
  SvgSurface(const SvgSurface&) = delete;
  SvgSurface& operator=(const SvgSurface&) = delete;

  void clear() override;
  void select_font(std::string_view description) override;
  // A segment with a coordinate that is not finite cannot be drawn and is left out.
  void segment(int style, float x0, float y0, float x1, float y1) override;
  void text(float x, float y, std::string_view text) override;
  void flush() override;
  void close() override;
  void abandon() override;

  // The number of the current picture; 0 before the first.
  int picture_number() const { return number_; }
  // PLOT0001.SVG for picture 1 (more digits from picture 10000 on), in the surface's directory.
  std::filesystem::path picture_path(int number) const;

 private:
  void start_picture();
  void add(const std::string& element, bool is_text);
  void remember_texts(const std::string& elements);
  void write_pending();
  // Writes the bytes at the offset of the picture file; the error number, or 0.
  int write_at(std::string_view bytes, long long offset) const;
  // Abandons the pictures and stops the run with `error` (a stop request for EINTR).
  [[noreturn]] void fail(int error);
  [[noreturn]] void fail_closed(int error);
  void close_picture();

  std::filesystem::path directory_;
  std::size_t max_elements_;
  int number_ = 0;
  int fd_ = -1;               // the current picture file
  long long body_end_ = 0;    // file offset of the closing tag
  std::size_t elements_ = 0;  // elements of the current picture
  std::string pending_;       // elements not yet written
  std::string background_;    // elements from the clear up to the first flush
  std::size_t background_elements_ = 0;
  bool in_background_ = false;
  std::unordered_set<std::string> texts_;  // the text elements of the current picture
  SurfaceFont font_;
  std::vector<util::OutputCommit> pictures_;  // the pictures drawn since the last close()
};

}  // namespace qorv::screen_plot
