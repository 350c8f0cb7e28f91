// Outputs written under a temporary name: where the bytes go, and what a killed run leaves.
#include "util/output_commit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/scratch_dir.h"

namespace qorv::util {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  // directory_iterator gives no particular order, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OutputCommit, WhereTheBytesGo) {
  const test::ScratchDir dir;
  const std::string plain = (dir / "DRIFT.DVL").string();
  // The temporary name is a dot, the final name, the mark and the process id, in the folder of the
  // final file. For the link below that is the folder of its target, real, and not the folder of
  // the link.
  const std::string tmp = (dir / ".DRIFT.DVL").string() + kTemporaryMark + std::to_string(getpid());
  fs::create_directory(dir / "real");
  fs::create_symlink("real/x.csv", dir / "link.csv");  // dangling: the file it would be
  fs::create_symlink("/dev/null", dir / "PRN");
  struct Case {
    std::string path;
    std::string write_path;
    bool direct;
  };
  const std::vector<Case> cases{
      {plain, tmp, false},
      {(dir / "link.csv").string(),
       (dir / "real" / ".x.csv").string() + kTemporaryMark + std::to_string(getpid()), false},
      {(dir / "PRN").string(), "/dev/null", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A new object for each case, destroyed without a commit at the end of the pass.
    OutputCommit out;
    ASSERT_EQ(out.begin(c.path), 0);
    EXPECT_EQ(out.write_path(), c.write_path);
    EXPECT_EQ(out.direct(), c.direct);
  }
  OutputCommit out;
  // begin returns an errno value and does not throw. The same object can be asked again after a
  // failure.
  EXPECT_EQ(out.begin(""), ENOENT);
  EXPECT_EQ(out.begin(dir.path().string()), EISDIR);
}

TEST(OutputCommit, ALibraryWritesByNameAndTheFileAppearsOnCommit) {
  const test::ScratchDir dir;
  const std::string path = (dir / "table.nc").string();
  test::write_file(path, "old");
  {
    OutputCommit out;
    ASSERT_EQ(out.begin(path), 0);
    // Leaving the scope without commit drops the temporary file, and the old contents stay under
    // the final name.
    test::write_file(out.write_path(), "abandoned");
  }
  EXPECT_EQ(test::read_file(path), "old");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"table.nc"});
  OutputCommit out;
  ASSERT_EQ(out.begin(path), 0);
  test::write_file(out.write_path(), "new");
  EXPECT_EQ(out.commit(), 0);
  EXPECT_FALSE(out.pending());
  EXPECT_EQ(test::read_file(path), "new");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"table.nc"});
}

TEST(OutputCommit, TheTemporaryFilesOfAKilledRunAreRemovedAndOthersKept) {
  const test::ScratchDir dir;
  // A process that has ended: its id is free (until the system gives it again).
  const pid_t child = fork();
  // _exit skips the exit handlers and stream buffers copied from the test process.
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  // Until it is waited for, an ended child stays a zombie and its id still counts as in use, so
  // the wait has to come before the clean-up.
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  const std::string dead = std::string(kTemporaryMark) + std::to_string(child);
  // The parent process stands for another run still at work, whose files must stay.
  const std::string alive = std::string(kTemporaryMark) + std::to_string(getppid());
  const std::string own = std::string(kTemporaryMark) + std::to_string(getpid());
  // Only the first two names are to go: they have the leading dot, the mark and the id of an ended
  // process. The others each miss a condition: two belong to live processes, DRIFT.DVL has no
  // mark, the notes file has no leading dot, and "12ab" is not a whole number.
  for (const std::string& name :
       {".DRIFT.DVL" + dead, ".PLOT0001.SVG" + dead, ".PRN" + alive, ".table.csv" + own,
        std::string("DRIFT.DVL"), "notes" + dead, ".x" + std::string(kTemporaryMark) + "12ab"}) {
    test::write_file(dir / name, "x");
  }
  remove_stale_temporaries(dir.path().string());
  std::vector<std::string> kept{".PRN" + alive, ".table.csv" + own, "DRIFT.DVL", "notes" + dead,
                                ".x" + std::string(kTemporaryMark) + "12ab"};
  // Sorted in the same way as names_in, since the vectors are compared element by element.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(names_in(dir.path()), kept);
}

}  // namespace
}  // namespace qorv::util
