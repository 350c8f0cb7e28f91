// The frames of the picture formats the figures are written in, for the tests: a PNG from its
// signature to its end chunk, a PDF from its header to its end marker.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qorv::test {

struct PngFrame {
  bool whole = false;  // the signature, the IHDR chunk first and the IEND chunk last
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

inline PngFrame png_frame(std::string_view bytes) {
  auto big_endian = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8U | static_cast<std::uint8_t>(bytes[at + i]);
    return v;
  };
  PngFrame f;
  constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};
  if (bytes.size() < 33 + 12 || !bytes.starts_with(kSignature)) return f;
  f.width = big_endian(16);
  f.height = big_endian(20);
  f.whole = bytes.substr(12, 4) == "IHDR" && bytes.substr(bytes.size() - 8, 4) == "IEND";
  return f;
}

// A PDF header first and an end-of-file marker among the last bytes.
inline bool pdf_whole(std::string_view bytes) {
  return bytes.starts_with("%PDF-1.") &&
         bytes.find("%%EOF", bytes.size() < 8 ? 0 : bytes.size() - 8) != std::string_view::npos;
}

}  // namespace qorv::test
