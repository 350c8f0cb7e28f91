#include "util/message_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using qorv::util::escaped;
using qorv::util::quoted;

struct Case {
  std::string_view text;
  const char* shown;
};

TEST(MessageText, ControlCharactersAndBrokenUtf8AreEscapedTheRestStays) {
  using namespace std::string_view_literals;
  const Case cases[] = {
      {"day099.sky", "day099.sky"},
      {"", ""},
      {"a b/c\\d'~", "a b/c\\d'~"},  // printable ASCII, a backslash too, as it stands
      {"day\n1.sky", "day\\n1.sky"},
      {"a\rb\tc", "a\\rb\\tc"},
      {"\x1b[2Jx", "\\x1b[2Jx"},
      {"a\0b"sv, "a\\x00b"},
      {"\x7f", "\\x7f"},
      {"\x01\x1f", "\\x01\\x1f"},
      {"Stra\xc3\x9f"
       "e",
       "Stra\xc3\x9f"
       "e"},                     // U+00DF
      {"\xc2\xa0", "\xc2\xa0"},  // U+00A0, the first character after the C1 set
      {"\xc2\x9b"
       "31m",
       "\\xc2\\x9b31m"},                         // U+009B, the C1 control sequence introducer
      {"\xc2\x85", "\\xc2\\x85"},                // U+0085, next line
      {"\xe2\x82\xac", "\xe2\x82\xac"},          // the euro sign
      {"\xf0\x9f\x8c\x8d", "\xf0\x9f\x8c\x8d"},  // a four-byte character
      {"\xff", "\\xff"},
      {"ab\xc3", "ab\\xc3"},                         // cut inside a character
      {"\xc3(", "\\xc3("},                           // a lead byte without its continuation
      {"\x80", "\\x80"},                             // a continuation without a lead
      {"\xc0\xaf", "\\xc0\\xaf"},                    // an overlong '/'
      {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},           // another one
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // beyond U+10FFFF
  };
  for (const Case& c : cases) {
    EXPECT_EQ(escaped(c.text), c.shown) << "text of " << c.text.size() << " bytes";
  }
}

TEST(MessageText, QuotedNameHoldsNoLineEnd) {
  EXPECT_EQ(quoted("x\ny.onl"), "'x\\ny.onl'");
  EXPECT_EQ(quoted(""), "''");
}

}  // namespace
