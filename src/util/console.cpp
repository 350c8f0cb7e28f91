// Standard output and standard input.
#include "util/console.h"

#include <cstdio>
#include <iostream>

namespace qorv::util {

void StdConsole::line(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

void StdConsole::text(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

std::string StdConsole::read_line() {
  std::fflush(stdout);
  std::string s;
  if (!std::getline(std::cin, s)) return {};
  return s;
}

}  // namespace qorv::util
