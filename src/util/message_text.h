// User text in messages: file names, arguments and codes go into a stderr line with their control
// characters escaped, so that one message stays one line and nothing in it reaches the terminal
// as a command.
#pragma once

#include <string>
#include <string_view>

namespace qorv::util {

// `text` as it is written into a message: a line feed, carriage return and tab as "\n", "\r" and
// "\t", every other control character (0 to 31, 127, and the C1 controls 128 to 159 of UTF-8) and
// every byte that is not part of a UTF-8 character as "\x" and two hexadecimal digits ("\x1b");
// everything else, a backslash too, as it stands.
std::string escaped(std::string_view text);
// escaped(text) in single quotes: "'day\n1.sky'" for a name holding a line feed.
std::string quoted(std::string_view text);

}  // namespace qorv::util
