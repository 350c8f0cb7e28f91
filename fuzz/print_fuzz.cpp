// Fuzz target: the printer report viewer's reading of a byte stream and the drawing of its pages.
#include <cstdint>
#include <string>
#include <string_view>

#include "printer/print_viewer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const qorv::printer::PrintDocument doc = qorv::printer::interpret_print_stream(bytes);
  if (doc.pages.empty()) __builtin_trap();  // a stream always gives at least one page
  (void)qorv::printer::problem_summary(doc);
  for (const auto& page : doc.pages) {
    for (const auto& line : page.lines) {
      if (line.size() > qorv::printer::kMaxPrintColumns) __builtin_trap();
    }
    const std::string svg = qorv::printer::render_page_svg(doc, page);
    if (!svg.ends_with("</svg>\n")) __builtin_trap();
  }
  return 0;
}
