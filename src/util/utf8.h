// UTF-8 text: whether bytes are well-formed UTF-8, and a well-formed copy of any bytes. Libraries
// that draw text refuse malformed text, so user text is checked before it reaches them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qorv::util {

// True when `text` is well-formed UTF-8: every character in its shortest form, no surrogate
// (U+D800..U+DFFF), nothing above U+10FFFF. The empty text is well-formed.
bool valid_utf8(std::string_view text);

// The length of the well-formed character that starts at text[i] (1 for ASCII), or 0 when none
// starts there.
std::size_t utf8_length(std::string_view text, std::size_t i);

// `text` with every byte that is not part of a well-formed character replaced by '?'.
std::string to_valid_utf8(std::string_view text);

}  // namespace qorv::util
