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

// Every case runs under both counts with the same expected values, so a result that depends on the
// number of threads fails here.
const std::vector<std::string> kThreadCounts{"1", "5"};
// A usage error prints its own line first and then this text, so the checks compare the joined
// whole.
const std::string kUsage =
    "usage: qorv [options] URSI-code [data file] [settings file]\n"
    "       qorv [options] -s SETTINGS URSI-code DATA...\n";
// Files are compared with the CR LF included; a report given as lines holds the same text without
// the line end.
const char* const kEarlier = "an earlier run\r\n";

// The folder of a case: the good data, the settings and the report of an earlier run.
void prepare_folder(const fs::path& dir) {
  // Tests that need other data overwrite data.sky afterwards, or remove it to put a FIFO under the
  // same name.
  write_file(dir / "data.sky", good().text);
  write_file(dir / "setup.onl", settings());
  write_file(dir / "DRIFT.DVL", kEarlier);
}

// `args` is taken by value, so a case's own list stays as it is for the next thread count. The
// pair goes in front: {"KR835"} with "5" becomes {"--threads", "5", "KR835"}.
std::vector<std::string> with_threads(const std::string& threads, std::vector<std::string> args) {
  args.insert(args.begin(), {"--threads", threads});
  return args;
}

TEST(InputsAreNeverOutputs, AnOutputAimedAtAnInputIsAUsageErrorThatTouchesNothing) {
  struct Case {
    const char* name;
    // Left empty where the basic folder is enough; the loop tests it before the call, as calling
    // an empty std::function throws.
    std::function<void(const fs::path&)> prepare;  // on top of prepare_folder
    std::vector<std::string> args;
    // Held without its line feed, which the check adds in front of the usage.
    std::string line;  // the stderr line before the usage
  };
  // The clashes go from equal spellings to one file under two names (hard link, symbolic link,
  // "./t.csv" and "t.csv"), so comparing the arguments as text would miss some of them.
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
         // With -o out the report becomes out/DRIFT.DVL, so here an output that no argument names
         // meets a data file.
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
         // The command line names only the folder "day"; the clash shows once the files in it are
         // known.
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
      // Taken after `prepare`, so the links and folders of the case belong to the expected state.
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
  // A table's path counts from the output folder: ../t.csv under a/ or b/ lies in '.'. In the
  // second case b/ is free, so the table's folder alone stops the run; in the third, without -o,
  // the report itself goes to '.'.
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
  // Nobody opens held.sky for writing, so this run cannot get past its open and keeps its locks
  // for all the cases below.
  QorvProcess held(dir.path(), {"-o", "a", "--csv", "../t.csv", "KR835", "held.sky", "setup.onl"});
  // The folder a/ is made by the held run, so its appearance shows that the run is under way. The
  // wait is bounded: 1000 turns of 10 ms, about 10 seconds.
  for (int i = 0; i < 1000 && !fs::exists(dir.path() / "a"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // past the locks, at the open
  // Taken while the first run is held, so whatever it has made by now is part of the state the
  // second runs must leave alone.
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
  // The predicate holds at once, since the run is already known to be waiting; the stop comes only
  // after all second runs have ended.
  held.signal_when([](pid_t) { return true; });
  const Outcome stopped = held.finish();
  // 130 is 128 plus 2, the number of SIGINT.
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
  // The reference for every recovered folder: inputs, report and table together. A folder matches
  // it only if its inputs have the same bytes too and no extra file is left.
  const auto complete = files_under(solo_dir.path());
  struct Case {
    const char* name;
    std::size_t bytes;  // of the data written into the FIFO before the kill
  };
  // Even the last case cannot finish by itself: all bytes are in the FIFO, but its writing end
  // stays open, so the run never sees the end of the data.
  const std::vector<Case> cases{
      {"before any data", 0},
      {"after the first soundings", good().head.size()},
      {"with every byte but the end of the data", good().text.size()},
  };
  // Writing to a FIFO whose reader has died raises SIGPIPE, which would end the whole test
  // program. Ignored, it becomes a failed write that the assertion reports.
  signal(SIGPIPE, SIG_IGN);
  for (const Case& c : cases) {
    for (const std::string& threads : kThreadCounts) {
      SCOPED_TRACE(std::string(c.name) + ", threads " + threads);
      ScratchDir dir;
      prepare_folder(dir.path());
      // The table gets an earlier version as well, so that both outputs have something to lose.
      write_file(dir.path() / "t.csv", "an earlier table\r\n");
      // mkfifo fails on a name that exists, so the regular file has to go first.
      fs::remove(dir.path() / "data.sky");
      ASSERT_EQ(mkfifo((dir.path() / "data.sky").c_str(), 0600), 0);
      const auto before = files_under(dir.path());
      {
        QorvProcess run(dir.path(), with_threads(threads, args));
        const int fd = qorv::test::open_for_writing_when_read(dir.path() / "data.sky");
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(qorv::test::write_all(fd, good().text.substr(0, c.bytes)));
        // Gives the run time to take in the bytes and start on them. The checks hold wherever the
        // kill lands, so the exact moment does not matter.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // SIGKILL cannot be caught, so the run has no chance to tidy up; temporary files may stay
        // behind for the next run.
        run.signal_when([](pid_t) { return true; }, SIGKILL);
        EXPECT_EQ(run.finish().signal, SIGKILL);
        // Closed only after the run is dead: an earlier close would be the end of the data, and
        // the run could complete and replace the outputs.
        close(fd);
      }
      // The outputs of before, and at most the killed run's temporary files beside them.
      auto after = files_under(dir.path());
      // Names with the temporary mark are dropped from the listing, as their number depends on
      // when the kill came; anything else new or changed still fails the comparison.
      std::erase_if(after, [](const auto& entry) {
        return entry.first.find(qorv::util::kTemporaryMark) != std::string::npos;
      });
      EXPECT_EQ(after, before);

      // The name still belongs to the FIFO, and writing to that would wait for a reader. A regular
      // file with the good text also makes the inputs equal to those in `complete`.
      fs::remove(dir.path() / "data.sky");
      write_file(dir.path() / "data.sky", good().text);
      const Outcome next = qorv::test::run_qorv(dir.path(), with_threads(threads, args));
      EXPECT_EQ(next.status, 0);
      EXPECT_EQ(next.out, solo.out);
      // Equality here shows both things at once: the new report and table are whole, and the
      // killed run's temporary files are gone.
      EXPECT_EQ(files_under(dir.path()), complete);
    }
  }
}

// The lines of `text` with their line ends, each changed by `change` (line index, line).
std::string each_line(const std::string& text,
                      const std::function<std::string(std::size_t, const std::string&)>& change) {
  std::string out;
  std::size_t index = 0;
  for (std::size_t start = 0; start < text.size(); ++index) {
    const std::size_t end = text.find('\n', start);
    // Without a further line feed `end` is npos, and substr cuts the length down to what is left.
    const std::string line = text.substr(start, end - start);
    out += change(index, line) + "\n";
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return out;
}

// Whether a line of the good file is a header (group type in columns 2-3).
bool is_header(const std::string& line) {
  // The length test comes first so that both compared characters exist; a short or empty line is
  // no header.
  return line.size() > 3 && (line.compare(1, 2, " 1") == 0 || line.compare(1, 2, " 2") == 0);
}

TEST(BadLines, HeaderLinesAreReadLikeDataLinesAndKeepGoingSkipsToTheNextHeader) {
  const std::string& text = good().text;
  // The head fills indexes 0 to head_lines - 1, so this is the first line after it. Messages count
  // from 1: with 40 head lines the index is 40 and the message says 41.
  const std::size_t bad_header = static_cast<std::size_t>(good().head_lines);  // 0-based index
  // The good file without the group of the bad header: what --keep-going reads of it.
  const std::vector<std::string> lines = text_lines(text);
  std::size_t group_end = bad_header + 1;
  while (group_end < lines.size() && !is_header(lines[group_end])) ++group_end;
  // Another header has to follow, or --keep-going would have no place to resume and its case would
  // test nothing.
  ASSERT_LT(group_end, lines.size());
  std::string kept;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i < bad_header || i >= group_end) kept += lines[i] + "\n";
  }
  auto at_bad_header = [&](const std::string& suffix) {
    return each_line(text, [&](std::size_t i, const std::string& line) {
      return i == bad_header ? line + suffix : line;
    });
  };
  const std::string told =
      "qorv: data.sky:" + std::to_string(bad_header + 1) + ": cannot read the header line";
  const std::string type3 = " 3" + text.substr(3, text.find('\n') - 3) + "\n";
  struct Case {
    const char* name;
    std::string data;
    std::vector<std::string> options;
    int status;
    std::string err;
    std::string same_as;  // the run on this text gives the same stdout and DRIFT.DVL; empty: the
                          // earlier DRIFT.DVL stays
  };
  // Three outcomes: harmless additions read like the plain text with status 0, an unreadable
  // header stops the run with status 3, and --keep-going converts the rest but still ends with
  // status 9.
  const std::vector<Case> cases{
      {"a tab after a header", at_bad_header("\t"), {}, 0, "", text},
      {"blanks after a header", at_bad_header("   "), {}, 0, "", text},
      {"CR CR LF line ends",
       each_line(text, [](std::size_t, const std::string& line) { return line + "\r\r"; }),
       {},
       0,
       "",
       text},
      {"a byte-order mark", "\xEF\xBB\xBF" + text, {}, 0, "", text},
      {"a blank first line", "\n" + text, {}, 0, "", text},
      {"a line of blanks first", "        \n" + text, {}, 0, "", text},
      {"a type 3 header first", type3 + text, {}, 0, "", text},
      {"an end-of-file mark at the end", text + "\x1A", {}, 0, "", text},
      {"blank lines at the end", text + "\n \t\n\n", {}, 0, "", text},
      {"an x after a header", at_bad_header("x"), {}, 3, told + "\n", ""},
      {"binary garbage first",
       "\x01\x02\xff\n" + text,
       {},
       3,
       "qorv: data.sky:1: cannot read the header line\n",
       ""},
      {"an x after a header, kept going",
       at_bad_header("x"),
       {"--keep-going"},
       9,
       told + "; going on at the next header line\n" + "qorv: 1 line could not be converted; " +
           std::to_string(group_end - bad_header) + " lines skipped (--keep-going)\n",
       kept},
      {"nothing to skip, kept going", text, {"--keep-going"}, 0, "", text},
  };
  for (const Case& c : cases) {
    for (const std::string& threads : kThreadCounts) {
      SCOPED_TRACE(std::string(c.name) + ", threads " + threads);
      ScratchDir dir;
      prepare_folder(dir.path());
      write_file(dir.path() / "data.sky", c.data);
      std::vector<std::string> args = c.options;
      for (const char* a : {"KR835", "data.sky", "setup.onl"}) args.emplace_back(a);
      const Outcome o = qorv::test::run_qorv(dir.path(), with_threads(threads, args));
      EXPECT_EQ(o.status, c.status);
      EXPECT_EQ(o.err, c.err);
      // No reference text means a failed run, which must not have replaced the earlier report.
      if (c.same_as.empty()) {
        EXPECT_EQ(o.dvl, std::vector<std::string>{"an earlier run"});
        continue;
      }
      // A folder of its own keeps the two reports apart, while the data file has the same name in
      // both, so a name in the console lines cannot make them differ.
      ScratchDir ref_dir;
      prepare_folder(ref_dir.path());
      write_file(ref_dir.path() / "data.sky", c.same_as);
      const Outcome ref = qorv::test::run_qorv(
          ref_dir.path(), with_threads(threads, {"KR835", "data.sky", "setup.onl"}));
      // Two failed runs would both show the earlier report and compare equal, so the reference has
      // to succeed first.
      ASSERT_EQ(ref.status, 0);
      EXPECT_EQ(o.out, ref.out);
      EXPECT_EQ(o.dvl, ref.dvl);
      EXPECT_FALSE(o.dvl.empty());
    }
  }
}

TEST(BadLines, AByteOrderMarkAtTheStartOfAnyFileOfAFolderIsReadAsNothing) {
  // The good file in three files of two soundings each, in a folder; the later two start with a
  // byte-order mark.
  const std::string& text = good().text;
  std::vector<std::size_t> starts;
  // Headers in a row with the same text in columns 10 to 20 belong to one sounding; only a change
  // there begins a new one.
  std::string last_time;
  for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
    const std::string line = text.substr(at, text.find('\n', at) - at);
    if (is_header(line) && line.substr(9, 11) != last_time) {
      last_time = line.substr(9, 11);
      starts.push_back(at);
    }
    // After a last line without a line feed, npos + 1 would wrap to 0 and start the loop again
    // from the top.
    if (text.find('\n', at) == std::string::npos) break;
  }
  // Six starts give three pairs, cut at starts[2] and starts[4].
  ASSERT_EQ(starts.size(), 6U);
  for (const std::string& threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    ScratchDir dir;
    prepare_folder(dir.path());
    fs::create_directory(dir.path() / "day");
    // The first piece begins at byte 0, so the three files without their marks add up to exactly
    // the text of data.sky, the reference below.
    write_file(dir.path() / "day" / "a.sky", text.substr(0, starts[2]));
    write_file(dir.path() / "day" / "b.sky",
               "\xEF\xBB\xBF" + text.substr(starts[2], starts[4] - starts[2]));
    write_file(dir.path() / "day" / "c.sky", "\xEF\xBB\xBF" + text.substr(starts[4]));
    const Outcome o = qorv::test::run_qorv(
        dir.path(), with_threads(threads, {"-s", "setup.onl", "KR835", "day"}));
    const Outcome ref = qorv::test::run_qorv(
        dir.path(), with_threads(threads, {"-s", "setup.onl", "KR835", "data.sky"}));
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, ref.out);
    EXPECT_EQ(o.dvl, ref.dvl);
  }
}

TEST(StoppedRuns, AStopEndsARunWhoseStandardOutputNobodyReads) {
  // The console lines go to a FIFO whose reader takes nothing: once it is full every write waits,
  // on whichever thread writes. The good file many times over gives console lines enough.
  std::string data;
  for (int i = 0; i < 400; ++i) data += good().text;
  for (const std::string& threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    ScratchDir dir;
    prepare_folder(dir.path());
    write_file(dir.path() / "data.sky", data);
    ASSERT_EQ(mkfifo((dir.path() / "out.fifo").c_str(), 0600), 0);
    // Without O_NONBLOCK this open would wait for a writer that starts only later. It has to come
    // before the shell, whose own open of the FIFO waits for a reader; O_CLOEXEC keeps the
    // descriptor out of the started program.
    const int reader = open((dir.path() / "out.fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // The shell gives qorv the FIFO as its standard output and becomes it (the same process).
    qorv::test::ProgramProcess p("/bin/sh", dir.path(),
                                 {"-c", "exec \"$0\" \"$@\" > out.fifo", QORV_EXE, "--threads",
                                  threads, "KR835", "data.sky", "setup.onl"});
    p.signal_when(
        [](pid_t pid) {
          // A caught SIGINT shows that the handlers are in place, and state 'S' that the process
          // sleeps. Sleep alone could come before the handlers, when SIGTERM would simply kill it.
          return qorv::test::catches_sigint(pid) && qorv::test::process_state(pid) == 'S';
        },
        SIGTERM);
    const qorv::test::ProgramRun o = p.finish(30.0);
    // Closed after the run has ended, since losing its reader would make the waiting write fail
    // and end the wait for another reason than the stop.
    close(reader);
    EXPECT_EQ(o.signal, 0);
    // 143 is 128 plus 15, the number of SIGTERM: the run catches the signal and exits with this
    // status, which is why `signal` is 0.
    EXPECT_EQ(o.status, 143);
    EXPECT_EQ(o.err, "");
    EXPECT_LT(o.after_signal, 1.0);
    EXPECT_EQ(qorv::test::read_file(dir.path() / "DRIFT.DVL"), kEarlier);
  }
}

TEST(StoppedRuns, TheOutputFolderRemovedMidRunIsAWriteFailure) {
  signal(SIGPIPE, SIG_IGN);
  for (const std::string& threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    ScratchDir dir;
    prepare_folder(dir.path());
    fs::remove(dir.path() / "data.sky");
    ASSERT_EQ(mkfifo((dir.path() / "data.sky").c_str(), 0600), 0);
    // The test does not make out/ itself; the run does, which is why the removal has to wait until
    // it is under way.
    QorvProcess p(dir.path(),
                  with_threads(threads, {"-o", "out", "KR835", "data.sky", "setup.onl"}));
    const int fd = qorv::test::open_for_writing_when_read(dir.path() / "data.sky");
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(qorv::test::write_all(fd, good().head));
    // Time for the run to read the head and set up its output folder; it then waits for the rest
    // of the data.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // An open file can still be written after its name is gone, so the loss need not show before
    // the report is put in place.
    fs::remove_all(dir.path() / "out");
    ASSERT_TRUE(qorv::test::write_all(fd, good().tail));
    // The close marks the end of the data, which lets the run go on to finish its outputs and meet
    // the missing folder.
    close(fd);
    const Outcome o = p.finish(30.0);
    EXPECT_EQ(o.status, 6);
    EXPECT_EQ(o.err, "qorv: cannot write 'out/DRIFT.DVL': No such file or directory\n");
    // The run reports the failure and does not make the folder again.
    EXPECT_FALSE(fs::exists(dir.path() / "out"));
  }
}

}  // namespace
