// The printer set-up lines.
#include "report/printer_setup.h"

#include <gtest/gtest.h>

#include "listing_fixture.h"

namespace qorv::report {
namespace {

using testing::ReportFile;

std::string setup_bytes(bool graph_mode) {
  ReportFile file(graph_mode ? "setup-graph.prn" : "setup-list.prn");
  INITOPTI(file.channel, graph_mode);
  return file.bytes();
}

TEST(PrinterSetup, CharacterLoadLine) {
  std::string bytes = setup_bytes(false);
  std::size_t end = bytes.find("\r\n");
  // The load line is 3 lead bytes and 17 rows of 15 bytes, 3 + 17 * 15 = 258, so after CR LF the
  // mode line starts at byte 260.
  ASSERT_EQ(end, 258U);
  std::string load = bytes.substr(0, end);
  EXPECT_EQ(load.substr(0, 3), " \x1b$");
  // 17 rows: the character header, the code, its 11 pattern bytes.
  const unsigned char codes[] = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8,
                                 0xB9, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xAE};
  for (std::size_t r = 0; r < 17; ++r) {
    SCOPED_TRACE(r + 1);
    std::string row = load.substr(3 + 15 * r, 15);
    EXPECT_EQ(row.substr(0, 3), "\x1b%A");
    EXPECT_EQ(static_cast<unsigned char>(row[3]), codes[r]);
  }
  // The explicit length of 12 keeps the zero bytes; built from the literal alone, the string would
  // end at the first of them.
  EXPECT_EQ(load.substr(3 + 3, 12), std::string("\xB0\0\0\x14\0\0\0\0\0\0\0\0", 12));
  // Row index 11 holds code C2, whose code byte lies at 3 + 15 * 11 + 3 = 171.
  EXPECT_EQ(load.substr(3 + 15 * 11 + 3, 12),
            std::string("\xC2\x3E\0\0\x3E\0\0\x3C\0\0\x20\0", 12));
  EXPECT_EQ(load.substr(3 + 15 * 16 + 3, 12), std::string("\xAE\0\0\0\0\0\x08\0\0\0\0\0", 12));
}

TEST(PrinterSetup, ModeLines) {
  std::string list = setup_bytes(false);
  // The literal is split after the escape byte because a hex escape takes in the hex digits that
  // follow it, and the 2 would become part of its value.
  EXPECT_EQ(list.substr(260),
            " \x1b"
            "2\x1b%9\x11\x1b=\r\n");
  std::string graph = setup_bytes(true);
  EXPECT_EQ(graph.substr(260),
            " \x1b"
            "2\x1b%9\r\x1b-\r\n");
  EXPECT_EQ(graph.substr(0, 260), list.substr(0, 260));
}

TEST(PrinterSetup, SameBytesAsTheReferenceReports) {
  // The first two lines of a list-mode and of a graph-mode printed report.
  std::string list_reference = testing::golden_expected("polar-list", "PRN");
  std::string list = setup_bytes(false);
  // The golden report goes on after its set-up lines, so it is cut to the length of the generated
  // bytes.
  EXPECT_EQ(list_reference.substr(0, list.size()), list);
  EXPECT_EQ(testing::data_bytes("reference_graph_setup.prn"), setup_bytes(true));
}

}  // namespace
}  // namespace qorv::report
