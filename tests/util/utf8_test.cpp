// Well-formed UTF-8 and the repair of malformed bytes.
#include "util/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace qorv::util {
namespace {

// Runs a table of byte strings through the check and the repair, comparing both results with the
// row's expected values. Valid text must come back unchanged, and malformed text must come back
// valid.
TEST(Utf8, WellFormedAndMalformedSequences) {
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
    // One '?' stands for each malformed byte, not for each broken sequence: a cut \xf0\x9f gives
    // two, and the whole \xc2\xb0 after it is kept.
    std::string repaired;
  };
  // A hex escape takes in every hex digit that follows, so the row with "A" after \x80 is split
  // into two literals.
  const Case kCases[] = {
      {"empty", "", true, ""},
      {"ASCII with controls", "KR835 \t\x01\x7f", true, "KR835 \t\x01\x7f"},
      {"two, three and four bytes", "\xc2\xb0 \xe2\x80\x93 \xf0\x9f\x8c\x8d", true,
       "\xc2\xb0 \xe2\x80\x93 \xf0\x9f\x8c\x8d"},
      {"highest and lowest of each length",
       "\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf"
       "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
       true, "\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},
      {"a Latin-1 byte", "bad \xff title", false, "bad ? title"},
      {"lone continuation", "a\x80z", false, "a?z"},
      {"overlong two bytes", "\xc0\xaf", false, "??"},
      {"overlong three bytes", "\xe0\x9f\xbf", false, "???"},
      {"overlong four bytes", "\xf0\x8f\xbf\xbf", false, "????"},
      {"surrogate", "\xed\xa0\x80", false, "???"},
      {"above U+10FFFF", "\xf4\x90\x80\x80", false, "????"},
      {"cut at the end", "ok \xe2\x80", false, "ok ??"},
      {"cut by an ASCII byte",
       "\xe2\x80"
       "A",
       false, "??A"},
      {"cut four bytes then a character", "\xf0\x9f\xc2\xb0", false, "??\xc2\xb0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(valid_utf8(c.bytes), c.valid);
    EXPECT_EQ(to_valid_utf8(c.bytes), c.repaired);
    // Repaired text must pass the check itself, whatever the row expects.
    EXPECT_TRUE(valid_utf8(to_valid_utf8(c.bytes)));
  }
}

}  // namespace
}  // namespace qorv::util
