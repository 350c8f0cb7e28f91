// User text escaped for messages.
#include "util/message_text.h"

#include <cstddef>
#include <cstdint>

#include "util/utf8.h"

namespace qorv::util {
namespace {

// Builds message text by walking the input one unit at a time: a printable ASCII byte, a named
// control, a whole UTF-8 character, or bytes to be shown in hex. Each branch appends its form and
// advances by the unit's length, and quoting only wraps the result.
void append_hex(std::string& out, std::uint8_t byte) {
  constexpr const char* kDigits = "0123456789abcdef";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

}  // namespace

std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += text[i++];
      continue;
    }
    if (byte == '\n' || byte == '\r' || byte == '\t') {
      out += byte == '\n' ? "\\n" : byte == '\r' ? "\\r" : "\\t";
      ++i;
      continue;
    }
    // Below 0x80 only control characters get this far, and length 0 sends them to the hex branch.
    const std::size_t length = byte >= 0x80 ? utf8_length(text, i) : 0;
    // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
    const bool c1_control =
        length == 2 && byte == 0xC2 && static_cast<std::uint8_t>(text[i + 1]) < 0xA0;
    if (length == 0 || c1_control) {
      // A stray byte is escaped alone and decoding resumes at the next one; a C1 control takes
      // both its bytes, so C2 85 becomes "\xc2\x85".
      const std::size_t bytes = c1_control ? 2 : 1;
      for (std::size_t k = 0; k < bytes; ++k)
        append_hex(out, static_cast<std::uint8_t>(text[i + k]));
      i += bytes;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

std::string quoted(std::string_view text) { return "'" + escaped(text) + "'"; }

}  // namespace qorv::util
