// Hostile runs of the qorv executable: outputs aimed at the inputs or at each other, runs that
// share a folder, runs killed or stopped half-way. Each case gives its status, its stderr line and
// the files on disk afterwards, byte for byte, on one thread and on worker threads alike.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bad_input_support.h"
#include "support/files.h"
#include "support/scratch_dir.h"
#include "util/output_commit.h"

namespace {

namespace fs = std::filesystem;

using qorv::test::files_under;
using qorv::test::good;
using qorv::test::kBanner;
using qorv::test::Outcome;
using qorv::test::QorvProcess;
using qorv::test::read_file_or_empty;
using qorv::test::ScratchDir;
using qorv::test::settings;
using qorv::test::text_lines;
using qorv::test::write_file;

const std::vector<std::string> kThreadCounts{"1", "5"};
const std::string kUsage =
    "usage: qorv [options] URSI-code [data file] [settings file]\n"
    "       qorv [options] -s SETTINGS URSI-code DATA...\n";
const char* const kEarlier = "an earlier run\r\n";

// The folder of a case: the good data, the settings and the report of an earlier run.
void prepare_folder(const fs::path& dir) {
  write_file(dir / "data.sky", good().text);
  write_file(dir / "setup.onl", settings());
  write_file(dir / "DRIFT.DVL", kEarlier);
}

std::vector<std::string> with_threads(const std::string& threads, std::vector<std::string> args) {
  args.insert(args.begin(), {"--threads", threads});
  return args;
}

TEST(InputsAreNeverOutputs, AnOutputAimedAtAnInputIsAUsageErrorThatTouchesNothing) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;  // on top of prepare_folder
    std::vector<std::string> args;
    std::string line;  // the stderr line before the usage
  };
  const std::vector<Case> cases{
      {"the table over the settings file",
       {},
       {"--csv", "setup.onl", "KR835", "data.sky", "setup.onl"},
       "qorv: the --csv table 'setup.onl' is the settings file 'setup.onl': an output never "
       "overwrites an input"},
      {"the table over the data file",
       {},
       {"--csv", "data.sky", "KR835", "data.sky", "setup.onl"},
       "qorv: the --csv table 'data.sky' is the data file 'data.sky': an output never overwrites "
       "an input"},
      {"the table over the report file",
       {},
       {"--csv", "DRIFT.DVL", "KR835", "data.sky", "setup.onl"},
       "qorv: the --csv table 'DRIFT.DVL' is the report file 'DRIFT.DVL': each output needs a "
       "file of its own"},
      {"a data file named like the report in the output folder",
       [](const fs::path& dir) {
         fs::create_directory(dir / "out");
         write_file(dir / "out" / "DRIFT.DVL", good().text);
       },
       {"-o", "out", "-s", "setup.onl", "KR835", "data.sky", "out/DRIFT.DVL"},
       "qorv: the report file 'out/DRIFT.DVL' is the data file 'out/DRIFT.DVL': an output never "
       "overwrites an input"},
      {"a hard link of the data file",
       [](const fs::path& dir) { fs::create_hard_link(dir / "data.sky", dir / "alias.csv"); },
       {"--csv", "alias.csv", "KR835", "data.sky", "setup.onl"},
       "qorv: the --csv table 'alias.csv' is the data file 'data.sky': an output never "
       "overwrites an input"},
      {"a link to the settings file",
       [](const fs::path& dir) { fs::create_symlink("setup.onl", dir / "link.csv"); },
       {"--sources", "link.csv", "KR835", "data.sky", "setup.onl"},
       "qorv: the --sources table 'link.csv' is the settings file 'setup.onl': an output never "
       "overwrites an input"},
      {"a member of a data folder",
       [](const fs::path& dir) {
         fs::create_directory(dir / "day");
         write_file(dir / "day" / "b.sky", good().text);
       },
       {"-s", "setup.onl", "--csv", "day/b.sky", "KR835", "day"},
       "qorv: the --csv table 'day/b.sky' is the data file 'day/b.sky': an output never "
       "overwrites an input"},
      {"two tables in one file not there yet",
       {},
       {"--csv", "t.csv", "--sources", "./t.csv", "KR835", "data.sky", "setup.onl"},
       "qorv: the --sources table './t.csv' is the --csv table 't.csv': each output needs a file "
       "of its own"},
  };
  for (const Case& c : cases) {
    for (const std::string& threads : kThreadCounts) {
      SCOPED_TRACE(std::string(c.name) + ", threads " + threads);
      ScratchDir dir;
      prepare_folder(dir.path());
      if (c.prepare) c.prepare(dir.path());
      const auto before = files_under(dir.path());
      const Outcome o = qorv::test::run_qorv(dir.path(), with_threads(threads, c.args));
      EXPECT_EQ(o.status, 2);
      EXPECT_EQ(o.err, c.line + "\n" + kUsage);
      EXPECT_EQ(files_under(dir.path()), before);
    }
  }
}

TEST(OneRunPerOutput, EveryFolderAnOutputGoesToIsLocked) {
  // A run held at the open of its FIFO data file, writing into a/ and a table beside it; a second
  // run that shares any folder with it touches nothing and stops with status 8.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases{
      {"the same output folder",
       {"-o", "a", "KR835", "data.sky", "setup.onl"},
       "qorv: another qorv run is writing in 'a'\n"},
      {"another output folder, the same table",
       {"-o", "b", "--csv", "../t.csv", "KR835", "data.sky", "setup.onl"},
       "qorv: another qorv run is writing in '.'\n"},
      {"the folder of the first run's table",
       {"KR835", "data.sky", "setup.onl"},
       "qorv: another qorv run is writing in '.'\n"},
  };
  ScratchDir dir;
  prepare_folder(dir.path());
  ASSERT_EQ(mkfifo((dir.path() / "held.sky").c_str(), 0600), 0);
  QorvProcess held(dir.path(), {"-o", "a", "--csv", "../t.csv", "KR835", "held.sky", "setup.onl"});
  for (int i = 0; i < 1000 && !fs::exists(dir.path() / "a"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // past the locks, at the open
  const auto before = files_under(dir.path());
  for (const Case& c : cases) {
    for (const std::string& threads : kThreadCounts) {
      SCOPED_TRACE(std::string(c.name) + ", threads " + threads);
      const Outcome o = qorv::test::run_qorv(dir.path(), with_threads(threads, c.args));
      EXPECT_EQ(o.status, 8);
      EXPECT_EQ(o.err, c.err);
      EXPECT_EQ(o.out, kBanner);
      EXPECT_EQ(files_under(dir.path()), before);
    }
  }
  held.signal_when([](pid_t) { return true; });
  const Outcome stopped = held.finish();
  EXPECT_EQ(stopped.status, 130);
  EXPECT_EQ(files_under(dir.path()), before);
}

TEST(KilledRuns, AKillLeavesTheEarlierOutputsAndTheNextRunCleansUp) {
  // A run reading its data from a FIFO is killed (SIGKILL) at a point of the table: the earlier
  // outputs are untouched. The next run in the folder removes what the killed one left and puts
  // complete outputs in place.
  ScratchDir solo_dir;
  prepare_folder(solo_dir.path());
  const std::vector<std::string> args{"--csv", "t.csv", "KR835", "data.sky", "setup.onl"};
  const Outcome solo = qorv::test::run_qorv(solo_dir.path(), args);
  ASSERT_EQ(solo.status, 0);
  const auto complete = files_under(solo_dir.path());
  struct Case {
    const char* name;
    std::size_t bytes;  // of the data written into the FIFO before the kill
  };
  const std::vector<Case> cases{
      {"before any data", 0},
      {"after the first soundings", good().head.size()},
      {"with every byte but the end of the data", good().text.size()},
  };
  signal(SIGPIPE, SIG_IGN);
  for (const Case& c : cases) {
    for (const std::string& threads : kThreadCounts) {
      SCOPED_TRACE(std::string(c.name) + ", threads " + threads);
      ScratchDir dir;
      prepare_folder(dir.path());
      write_file(dir.path() / "t.csv", "an earlier table\r\n");
      fs::remove(dir.path() / "data.sky");
      ASSERT_EQ(mkfifo((dir.path() / "data.sky").c_str(), 0600), 0);
      const auto before = files_under(dir.path());
      {
        QorvProcess run(dir.path(), with_threads(threads, args));
        const int fd = qorv::test::open_for_writing_when_read(dir.path() / "data.sky");
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(qorv::test::write_all(fd, good().text.substr(0, c.bytes)));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        run.signal_when([](pid_t) { return true; }, SIGKILL);
        EXPECT_EQ(run.finish().signal, SIGKILL);
        close(fd);
      }
      // The outputs of before, and at most the killed run's temporary files beside them.
      auto after = files_under(dir.path());
      std::erase_if(after, [](const auto& entry) {
        return entry.first.find(qorv::util::kTemporaryMark) != std::string::npos;
      });
      EXPECT_EQ(after, before);

      fs::remove(dir.path() / "data.sky");
      write_file(dir.path() / "data.sky", good().text);
      const Outcome next = qorv::test::run_qorv(dir.path(), with_threads(threads, args));
      EXPECT_EQ(next.status, 0);
      EXPECT_EQ(next.out, solo.out);
      EXPECT_EQ(files_under(dir.path()), complete);
    }
  }
}

}  // namespace
