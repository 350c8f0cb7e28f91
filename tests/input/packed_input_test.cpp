// Compressed files and archives: the kind by the first bytes, the names a folder lists, an
// archive's members in name order, and their bytes through the stream's opener.
#include "input/packed_input.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/scratch_dir.h"
#include "util/run_stop.h"
#include "util/text_file.h"

namespace qorv::input {
namespace {

namespace fs = std::filesystem;

// Runs a shell command in the current folder; the test fails when it does.
void sh(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

TEST(PackedInput, TheKindIsToldByTheFirstBytes) {
  const test::InScratchDir dir("packed");
  test::write_file("text.sky", "  1  5.1 1023107050000420050000\n");
  sh("gzip -c text.sky > a && bzip2 -c text.sky > b && xz -c text.sky > c && zstd -q -c text.sky"
     " > d && zip -q e text.sky && tar cf f text.sky && tar czf g text.sky && : > empty");
  sh("mkfifo fifo");
  test::write_file("PK", "PK");  // too short for a zip header
  const struct {
    const char* file;
    Packing packing;
  } cases[] = {
      {"text.sky", Packing::kPlain}, {"a", Packing::kCompressed}, {"b", Packing::kCompressed},
      {"c", Packing::kCompressed},   {"d", Packing::kCompressed}, {"e.zip", Packing::kArchive},
      {"f", Packing::kArchive},      {"g", Packing::kCompressed}, {"empty", Packing::kPlain},
      {"fifo", Packing::kPlain},     {"PK", Packing::kPlain},     {"missing", Packing::kPlain},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(packing_of(c.file), c.packing);
  }
}

TEST(PackedInput, AFolderListsCompressedFilesAndArchives) {
  for (const char* name :
       {"a.sky", "A.SKY", "a.sky.gz", "a.SKY.BZ2", "a.sky.xz", "a.sky.zst", "day.zip", "day.tar",
        "day.tar.gz", "day.TGZ", "day.tar.xz", "day.tar.bz2", "day.tar.zst"}) {
    EXPECT_TRUE(is_data_file_name(name)) << name;
  }
  for (const char* name : {"a.gz", "sky", "a.sky.txt", "a.sky.gz.part", "notes.tar.txt", ".zip_"}) {
    EXPECT_FALSE(is_data_file_name(name)) << name;
  }
}

TEST(PackedInput, AnArchiveStandsForItsSkyMembersInNameOrder) {
  const test::InScratchDir dir("packed");
  fs::create_directories("in/sub");
  test::write_file("in/b.SKY", "bee\n");
  test::write_file("in/a.sky", "ay\n");
  test::write_file("in/sub/c.Sky", "sea\n");
  test::write_file("in/notes.txt", "not data\n");
  // Stored in an order that is not the names'; a folder entry and a member that is no sky map.
  sh("cd in && zip -q ../day.zip notes.txt b.SKY sub/c.Sky a.sky && zip -q ../day.zip sub");
  sh("cd in && tar cf ../day.tar sub b.SKY notes.txt a.sky");
  sh("gzip -c in/a.sky > one.gz");
  for (const char* archive : {"day.zip", "day.tar"}) {
    SCOPED_TRACE(archive);
    std::vector<StreamItem> items;
    add_file_items(archive, items);
    std::vector<std::string> paths;
    for (const StreamItem& item : items) paths.push_back(item.path);
    const std::string a = archive;
    EXPECT_EQ(paths, (std::vector<std::string>{a + "/a.sky", a + "/b.SKY", a + "/sub/c.Sky"}));
    // Read through the opener, behind one another, as one stream: "ay", "bee", "sea".
    items.push_back(StreamItem{"in/a.sky", "in/a.sky", Packing::kPlain, 0});
    add_file_items("one.gz", items);
    add_file_items(archive, items);  // the archive again: read once more from its start
    std::vector<std::string> names;
    for (const StreamItem& item : items) names.push_back(item.path);
    ASSERT_TRUE(any_packed(items));
    util::TextInFile in;
    ASSERT_TRUE(in.open_sequence(names, stream_opener(items)));
    EXPECT_FALSE(in.regular());
    std::vector<std::string> lines;
    std::vector<std::string> where;
    for (std::string line; in.read_line(line);) {
      lines.push_back(line);
      where.push_back(in.path() + ":" + std::to_string(in.line_number()));
    }
    EXPECT_EQ(lines,
              (std::vector<std::string>{"ay", "bee", "sea", "ay", "ay", "ay", "bee", "sea"}));
    EXPECT_EQ(where[2], a + "/sub/c.Sky:1");
    EXPECT_EQ(where[4], "one.gz:1");
  }
  // Plain files alone have no opener to go through.
  std::vector<StreamItem> plain;
  add_file_items("in/a.sky", plain);
  EXPECT_FALSE(any_packed(plain));
}

TEST(PackedInput, AnArchiveThatCannotBeReadStopsTheRun) {
  const test::InScratchDir dir("packed");
  test::write_file("a.sky", std::string(5000, 'x') + "\n");
  sh("tar czf day.tgz a.sky && head -c 100 day.tgz > cut.tgz");
  std::vector<StreamItem> items;
  try {
    add_file_items("cut.tgz", items);
    FAIL() << "no stop";
  } catch (const util::RunStop& stop) {
    EXPECT_EQ(stop.status, util::ExitStatus::kReadFailed);
    EXPECT_EQ(stop.message.rfind("qorv: cannot read 'cut.tgz", 0), 0U) << stop.message;
    EXPECT_EQ(stop.message.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace qorv::input
