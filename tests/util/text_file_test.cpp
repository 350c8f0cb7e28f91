// Text files: line ends, long lines, and every read and write checked.
#include "util/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/file_faults.h"
#include "support/files.h"
#include "support/scratch_dir.h"
#include "util/run_stop.h"
#include "util/stop_request.h"

namespace qorv::util {
namespace {

namespace fs = std::filesystem;

// Checks the reader and the writer on real scratch files, devices and a FIFO, with read functions
// put in to deliver short, failing or interrupted reads. A failure to open comes back as false
// with an errno kept by the object, while a failure later on throws a RunStop, which stop_of turns
// into a value to compare. The reading tests set their read function before they open, so the
// first read already goes through it. The writing tests look at the path after close(), since
// lines are buffered and an earlier file is replaced only then. The stop request is a flag shared
// by the tests, so those that raise it clear it again.
TEST(TextFile, ReadsLfAndCrLfAndWritesCrLf) {
  const std::string path = test::write_scratch("lines.txt", "one\r\ntwo\nthree");
  TextInFile in;
  ASSERT_TRUE(in.open(path));
  std::string line;
  ASSERT_TRUE(in.read_line(line));
  EXPECT_EQ(line, "one");
  ASSERT_TRUE(in.read_line(line));
  EXPECT_EQ(line, "two");
  ASSERT_TRUE(in.read_line(line));
  EXPECT_EQ(line, "three");
  // Line numbers count from 1, and the last line counts although no line end follows it.
  EXPECT_EQ(in.line_number(), 3);
  EXPECT_FALSE(in.read_line(line));
  EXPECT_FALSE(in.read_line(line));  // the end stays the end

  TextOutFile out;
  ASSERT_TRUE(out.open(path));
  // line() adds CR LF and raw() adds nothing, so the file ends up as the four bytes a, CR, LF, b.
  out.line("a");
  out.raw("b");
  out.close();
  EXPECT_EQ(test::read_file(path), "a\r\nb");
}

TEST(TextFile, VeryLongLineKeepsMemoryFlat) {
  const std::string path = test::write_scratch("long.txt", std::string(1 << 20, 'x') + "\nnext\n");
  TextInFile in;
  ASSERT_TRUE(in.open(path));
  std::string line;
  ASSERT_TRUE(in.read_line(line));
  // What goes beyond kMaxLineLength is dropped up to the line end and not handed out as further
  // lines, so the next read gives "next" and not more of the x.
  EXPECT_EQ(line.size(), kMaxLineLength);
  ASSERT_TRUE(in.read_line(line));
  EXPECT_EQ(line, "next");
}

// Every line of the stream with the file and line number it came from.
std::vector<std::string> numbered_lines(TextInFile& in) {
  std::vector<std::string> lines;
  for (std::string line; in.read_line(line);) {
    // Path and number are asked for after read_line, which may have moved on to another file. A
    // path without a slash is kept whole, as npos + 1 is 0.
    lines.push_back(in.path().substr(in.path().rfind('/') + 1) + ":" +
                    std::to_string(in.line_number()) + " " + line);
  }
  return lines;
}

TEST(TextFileSequence, ReadsTheFilesAsOneStreamNamingEachFileAndLine) {
  // A file without a last line end ends its line there; empty files add nothing; a long line
  // crosses the read buffer.
  const std::string long_line(kReadBufferSize + 10, 'y');
  std::vector<std::string> paths{
      test::write_scratch("seq1.txt", "a1\r\na2"), test::write_scratch("seq2.txt", ""),
      test::write_scratch("seq3.txt", "c1\n\nc3\n"),
      test::write_scratch("seq4.txt", long_line.substr(0, 100) + "\n" + long_line)};
  TextInFile in;
  ASSERT_TRUE(in.open_sequence(paths));
  EXPECT_EQ(
      numbered_lines(in),
      (std::vector<std::string>{"seq1.txt:1 a1", "seq1.txt:2 a2", "seq3.txt:1 c1", "seq3.txt:2 ",
                                "seq3.txt:3 c3", "seq4.txt:1 " + long_line.substr(0, 100),
                                "seq4.txt:2 " + long_line.substr(0, kMaxLineLength)}));
  EXPECT_DOUBLE_EQ(in.fraction_read(), 1.0);
  std::string line;
  EXPECT_FALSE(in.read_line(line));
}

TEST(TextFileSequence, NoFilesIsAStreamWithoutLines) {
  TextInFile in;
  // An empty list opens with success, so a caller learns that there is no data from the first
  // read_line and not from the open. The stream still counts as open until close().
  ASSERT_TRUE(in.open_sequence({}));
  EXPECT_TRUE(in.is_open());
  std::string line;
  EXPECT_FALSE(in.read_line(line));
  in.close();
  EXPECT_FALSE(in.is_open());
}

TEST(TextFileSequence, AFileMissingInItsTurnStopsTheRun) {
  const std::string there = test::write_scratch("seq-there.txt", "x\n");
  const std::string gone = test::scratch_path("seq-gone.txt");
  TextInFile in;
  EXPECT_FALSE(in.open_sequence({gone, there}));  // the first: the caller decides
  // A missing file later in the list does not fail the open. It shows only when the lines before
  // it are used up, and by then the caller has no return value to decide on, so the read throws.
  ASSERT_TRUE(in.open_sequence({there, gone}));
  std::string line;
  ASSERT_TRUE(in.read_line(line));
  try {
    in.read_line(line);
    // Reached only if the read returns; without it a missing stop would pass unnoticed.
    ADD_FAILURE() << "no stop";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.status, ExitStatus::kNoData);
    EXPECT_EQ(stop.message, "qorv: no data file '" + gone + "'");
  }
}

TEST(TextFileSequence, MovesWithItsPlaceInTheStream) {
  TextInFile in;
  ASSERT_TRUE(in.open_sequence(
      {test::write_scratch("mv1.txt", "one\n"), test::write_scratch("mv2.txt", "two\n")}));
  std::string line;
  ASSERT_TRUE(in.read_line(line));
  // The move comes after the first file's only line was taken, so the new object must bring along
  // both the place reached and the list of files still to read. Losing either would repeat "one"
  // or end the stream early.
  TextInFile moved(std::move(in));
  ASSERT_TRUE(moved.read_line(line));
  EXPECT_EQ(line, "two");
  EXPECT_FALSE(moved.read_line(line));
}

TEST(DataFileStop, MissingIsNoDataOtherFailuresAreReadFailures) {
  try {
    // ENOENT alone gets its own status and a message without the system's reason; the EACCES below
    // stands for the other errors, whose message ends with the errno text.
    data_file_stop("x.sky", ENOENT);
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.status, ExitStatus::kNoData);
    EXPECT_EQ(stop.message, "qorv: no data file 'x.sky'");
  }
  try {
    data_file_stop("x.sky", EACCES);
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.status, ExitStatus::kReadFailed);
    EXPECT_EQ(stop.message, "qorv: cannot read 'x.sky': Permission denied");
  }
}

TEST(TextFile, OpenFailuresKeepTheirReason) {
  TextInFile in;
  EXPECT_FALSE(in.open(test::scratch_path("nothing-here.txt")));
  EXPECT_EQ(in.open_error(), ENOENT);
  TextOutFile out;
  // The folder itself is missing, and this shows at the open, before a line has been accepted.
  EXPECT_FALSE(out.open(test::scratch_path("no-folder") + "/DRIFT.DVL"));
  EXPECT_EQ(out.open_error(), ENOENT);
  // The note is only built and returned here; nothing is thrown, so a caller can go on after it.
  EXPECT_EQ(open_retry_note("DRIFT.DVL", EACCES),
            "qorv: cannot open 'DRIFT.DVL': Permission denied; trying again every minute");
}

// The stop a call ended with (status and message); a status of -1 when it ended without one.
template <typename F>
RunStop stop_of(F&& call) {
  try {
    // Only a RunStop is caught. Any other exception passes through and fails the test.
    call();
  } catch (const RunStop& stop) {
    return stop;
  }
  // Callers cast the status back to int and compare it with -1 to check that no stop came.
  return RunStop{static_cast<ExitStatus>(-1), ""};
}

// A name holding a line end or an escape sequence stays inside the one line of each message.
TEST(TextFile, StopMessagesWriteTheNameEscaped) {
  const std::string name = "day\n\x1b[31m.sky";
  // The doubled backslashes stand for visible characters: the line end becomes the two characters
  // \n and the escape byte the four characters \x1b. The rest of the name, "[31m" included, stays
  // as it is.
  const std::string shown = "day\\n\\x1b[31m.sky";
  EXPECT_EQ(stop_of([&] { read_stop(name, EIO); }).message,
            "qorv: cannot read '" + shown + "': Input/output error");
  EXPECT_EQ(stop_of([&] { write_stop(name, ENOSPC); }).message,
            "qorv: cannot write '" + shown + "': No space left on device");
  // This message puts the file and line in front, as name:line:, without quotes, but the name goes
  // through the same escaping.
  EXPECT_EQ(stop_of([&] { conversion_stop(name, 7, "data line"); }).message,
            "qorv: " + shown + ":7: cannot read the data line");
  EXPECT_EQ(stop_of([&] { data_file_stop(name, ENOENT); }).message,
            "qorv: no data file '" + shown + "'");
  EXPECT_EQ(open_retry_note(name, EACCES),
            "qorv: cannot open '" + shown + "': Permission denied; trying again every minute");
}

// ---- Reading

TEST(TextInFileErrors, AReadErrorStopsTheRunAfterTheLinesBeforeIt) {
  std::string text;
  // Gives 208890 bytes: 6 for the fixed part of each of the 20000 lines, plus 88890 digits.
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\n";
  const std::string path = test::write_scratch("eio.txt", text);
  // Errors at the first byte, inside the first buffer and after several buffers.
  for (long long good : {0LL, 100LL, 3 * static_cast<long long>(kReadBufferSize) + 17}) {
    SCOPED_TRACE(good);
    TextInFile in;
    in.set_read_function(test::failing_read(good, EIO));
    ASSERT_TRUE(in.open(path));
    std::string line;
    std::string read;
    // The loop runs inside stop_of and collects into a string outside it, so the lines delivered
    // before the throw are still there to compare.
    const RunStop stop = stop_of([&] {
      while (in.read_line(line)) read += line + "\n";
    });
    EXPECT_EQ(stop.status, ExitStatus::kReadFailed);
    EXPECT_EQ(stop.message, "qorv: cannot read '" + path + "': Input/output error");
    // The whole lines of the bytes read before the error were delivered, and no more.
    const std::size_t whole = text.rfind('\n', static_cast<std::size_t>(good));
    const std::size_t delivered = good == 0 || whole == std::string::npos ? 0 : whole + 1;
    EXPECT_EQ(read, text.substr(0, delivered));
  }
}

TEST(TextInFileErrors, ADirectoryCannotBeRead) {
  const fs::path dir = fs::path(test::scratch_path("a-folder"));
  fs::create_directories(dir);
  TextInFile in;
  // A directory can be opened for reading; only the first read on it fails, with EISDIR. That is
  // why the open succeeds here and the stop comes from read_line.
  ASSERT_TRUE(in.open(dir.string()));
  std::string line;
  const RunStop stop = stop_of([&] { in.read_line(line); });
  EXPECT_EQ(stop.status, ExitStatus::kReadFailed);
  EXPECT_EQ(stop.message, "qorv: cannot read '" + dir.string() + "': Is a directory");
}

TEST(TextInFileErrors, AnInterruptedReadIsTriedAgainUnlessAStopWasAsked) {
  const std::string path = test::write_scratch("eintr.txt", "first\nsecond\n");
  for (bool stop_asked : {false, true}) {
    SCOPED_TRACE(stop_asked);
    // Each round starts with the flag down, whatever the round before left.
    set_stop_requested(false);
    TextInFile in;
    bool interrupted = false;
    in.set_read_function([&](int fd, char* buffer, std::size_t size) -> long long {
      if (!interrupted) {
        interrupted = true;
        set_stop_requested(stop_asked);
        // Set last, right before the return, so that nothing called in between can change the
        // errno the reader looks at.
        errno = EINTR;
        return -1;
      }
      // Only the first call is interrupted. A reader that tries again gets the real bytes here.
      return ::read(fd, buffer, size);
    });
    ASSERT_TRUE(in.open(path));
    std::string line;
    const RunStop stop = stop_of([&] { EXPECT_TRUE(in.read_line(line)); });
    if (stop_asked) {
      // A stop that was asked for is a normal end, so the status is kOk and not kReadFailed,
      // although it came by way of a failed read.
      EXPECT_EQ(stop.status, ExitStatus::kOk);
      EXPECT_EQ(stop.message, kStoppedMessage);
    } else {
      EXPECT_EQ(static_cast<int>(stop.status), -1);
      EXPECT_EQ(line, "first");
    }
  }
  set_stop_requested(false);
}

TEST(TextInFileErrors, ALineThatNeverEndsGivesWayToAStop) {
  // /dev/zero: one line of NUL bytes without end. A stop asked for while it is read ends it.
  set_stop_requested(false);
  TextInFile in;
  int reads = 0;
  in.set_read_function([&](int fd, char* buffer, std::size_t size) -> long long {
    // The 100th read still delivers its bytes, so no error tells the reader to stop. It has to
    // look at the flag between reads, even in the middle of a line; if it looked only at line
    // ends, this test would never finish.
    if (++reads == 100) set_stop_requested(true);
    return ::read(fd, buffer, size);
  });
  ASSERT_TRUE(in.open("/dev/zero"));
  std::string line;
  const RunStop stop = stop_of([&] { in.read_line(line); });
  EXPECT_EQ(stop.status, ExitStatus::kOk);
  // Exactly 100: after the flag went up, not one more read was made.
  EXPECT_EQ(reads, 100);
  set_stop_requested(false);
}

// ---- A look at the start of a stream

// Every line of `in` from where it stands, and the files they came from.
std::vector<std::string> rest_of(TextInFile& in) {
  std::vector<std::string> lines;
  for (std::string line; in.read_line(line);) {
    lines.push_back(line + " @" + fs::path(in.path()).filename().string() + ":" +
                    std::to_string(in.line_number()));
  }
  return lines;
}

TEST(TextInFileLook, WhatTheLookReadsIsReadAgainWhateverTheReadsDeliver) {
  // A pipe may deliver a line in pieces: reads of a byte at a time stand for one (no wait).
  const std::string first = test::write_scratch("look-a.txt", "");
  const std::string second = test::write_scratch("look-b.txt", "head\r\nnext\nlast");
  const std::string third = test::write_scratch("look-c.txt", "more\n");
  const std::string big_line(kReadBufferSize + 10, 'x');
  const std::string big = test::write_scratch("look-big.txt", big_line + "\nafter\n");
  struct Case {
    const char* name;
    std::vector<std::string> paths;
    std::size_t piece;  // bytes a read delivers at most
    // The line read between begin_look and end_look.
    std::string looked;
    // What is left to read after end_look. It starts with the line already looked at, again as
    // number 1, so the look must put back the line number and the file as well as the bytes.
    std::vector<std::string> lines;
  } cases[] = {
      {"whole reads",
       {second, third},
       kReadBufferSize,
       "head",
       {"head @look-b.txt:1", "next @look-b.txt:2", "last @look-b.txt:3", "more @look-c.txt:1"}},
      {"a byte at a time",
       {second, third},
       1,
       "head",
       {"head @look-b.txt:1", "next @look-b.txt:2", "last @look-b.txt:3", "more @look-c.txt:1"}},
      // An empty first file: the look and the lines start in the next.
      {"empty first file",
       {first, second},
       3,
       "head",
       {"head @look-b.txt:1", "next @look-b.txt:2", "last @look-b.txt:3"}},
      // A first line longer than the buffer: the look sees its start only, the reader all of it.
      {"line beyond the buffer",
       {big},
       kReadBufferSize,
       std::string(kMaxLineLength, 'x'),
       {std::string(kMaxLineLength, 'x') + " @look-big.txt:1", "after @look-big.txt:2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextInFile in;
    const std::size_t piece = c.piece;
    in.set_read_function([piece](int fd, char* buffer, std::size_t size) -> long long {
      // A short read is not the end of the file; only 0 is. With a piece of 1 the CR and the LF of
      // "head" come in separate reads, and with 3 the line comes as "hea" and then "d\r\n".
      return ::read(fd, buffer, std::min(size, piece));
    });
    ASSERT_TRUE(in.open_sequence(c.paths));
    // The look begins after the open and before the first line is read, so end_look leads back to
    // the very start of the stream.
    in.begin_look();
    std::string line;
    ASSERT_TRUE(in.read_line(line));
    EXPECT_EQ(line, c.looked);
    in.end_look();
    EXPECT_EQ(rest_of(in), c.lines);
  }
}

TEST(TextInFileLook, TheChunkReadsGetTheBytesLookedAtFirst) {
  const std::string path = test::write_scratch("look-bytes.txt", "one\ntwo\nthree\n");
  TextInFile in;
  // Two bytes at a time, so the look has to keep what several reads delivered: its two lines take
  // 8 bytes and at least four reads.
  in.set_read_function([](int fd, char* buffer, std::size_t size) -> long long {
    return ::read(fd, buffer, std::min<std::size_t>(size, 2));
  });
  ASSERT_TRUE(in.open(path));
  in.begin_look();
  std::string line;
  ASSERT_TRUE(in.read_line(line));
  ASSERT_TRUE(in.read_line(line));
  in.end_look();
  // Lines and chunks share one place in the stream. This takes "one" from the bytes looked at, so
  // the chunks below begin with "two\n", also looked at, and go on with "three\n" from the file.
  ASSERT_TRUE(in.read_line(line));
  EXPECT_EQ(line, "one");
  std::string bytes;
  // read_bytes is given no size, so the buffer offers room for a whole read buffer.
  std::vector<char> to(kReadBufferSize);
  for (std::size_t n; (n = in.read_bytes(to.data())) > 0;) bytes.append(to.data(), n);
  EXPECT_EQ(bytes, "two\nthree\n");
}

// ---- Writing

// Lines "line 0" .. of the given count, CR LF ended, and the file text they give.
std::string report_lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + " of the report\r\n";
  return text;
}

// Passes the text without CR LF, which line() adds, so a file written this way equals report_lines
// of the same count.
void write_report_lines(TextOutFile& out, int count) {
  for (int i = 0; i < count; ++i) out.line("line " + std::to_string(i) + " of the report");
}

TEST(TextOutFileErrors, AFullDeviceStopsTheRunWithItsReason) {
  TextOutFile out;
  // /dev/full can be opened, but each write to it fails with ENOSPC. The line below only goes into
  // the buffer, so the failure shows at flush().
  ASSERT_TRUE(out.open("/dev/full"));
  out.line("waits in the buffer");
  const RunStop stop = stop_of([&] { out.flush(); });
  EXPECT_EQ(stop.status, ExitStatus::kWriteFailed);
  EXPECT_EQ(stop.message, "qorv: cannot write '/dev/full': No space left on device");
  // The file is given up: nothing more is written, and closing it is no second failure.
  EXPECT_FALSE(out.is_open());
  // After the failure a line is dropped without a throw. Code that cleans up after a stop can thus
  // go on calling the writer without raising a second one.
  out.line("dropped");
  EXPECT_EQ(static_cast<int>(stop_of([&] { out.close(); }).status), -1);
}

// The names in the folder of a test, sorted.
std::vector<std::string> folder_names(const fs::path& folder) {
  std::vector<std::string> names;
  // Lists whatever is there, so a leftover temporary file would show. The iterator gives no set
  // order, hence the sort.
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(TextOutFileErrors, AFailedWriteLeavesTheEarlierFileAsItWas) {
  const std::string text = report_lines(20000);  // about 8 write buffers
  struct Case {
    const char* name;
    long long limit;  // bytes the file may hold
  };
  const std::size_t line_5 = text.find("line 5 ");
  const Case kCases[] = {
      {"nothing fits", 0},
      {"inside the first line", 3},
      {"exactly after line 4", static_cast<long long>(line_5)},
      {"inside the third buffer", 2 * static_cast<long long>(kWriteBufferSize) + 1000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so the list of names at the end holds nothing from the case
    // before.
    const test::ScratchDir dir;
    const std::string path = (dir / "limited.txt").string();
    test::write_file(path, "earlier run\r\n");
    RunStop stop{};
    {
      // Set after the earlier file is written, and only for this block. The writer is declared
      // after it and so goes first, cleaning up while the limit still holds; the checks below run
      // without it.
      const test::FileSizeLimit limit(c.limit);
      TextOutFile out;
      ASSERT_TRUE(out.open(path));
      stop = stop_of([&] {
        // A write may fail while lines are added or only at close(), depending on when the buffer
        // fills, so both calls belong inside the same stop_of.
        write_report_lines(out, 20000);
        out.close();
      });
    }
    EXPECT_EQ(stop.status, ExitStatus::kWriteFailed);
    EXPECT_EQ(stop.message, "qorv: cannot write '" + path + "': File too large");
    EXPECT_EQ(test::read_file(path), "earlier run\r\n");
    // The unfinished output must be gone too, not just kept away from the path.
    EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"limited.txt"});
  }
}

TEST(TextOutFile, TheFileAppearsWholeWhenClosedAndNotAtAllWhenAbandoned) {
  const test::ScratchDir dir;
  const std::string path = (dir / "DRIFT.DVL").string();
  test::write_file(path, "earlier run\r\n");
  // Gives the earlier file a mode that can be told apart from a common default, for the check at
  // the end.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  {
    TextOutFile out;
    ASSERT_TRUE(out.open(path));
    write_report_lines(out, 3000);
    // flush() sends the buffer on but does not put the new file in place; only close() does that.
    out.flush();
    // Written and flushed, yet the path still shows the earlier file.
    EXPECT_EQ(test::read_file(path), "earlier run\r\n");
    // A file not closed (a run that fails or is stopped) is dropped.
  }
  EXPECT_EQ(test::read_file(path), "earlier run\r\n");
  EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"DRIFT.DVL"});

  TextOutFile out;
  ASSERT_TRUE(out.open(path));
  write_report_lines(out, 3000);
  out.close();
  EXPECT_EQ(test::read_file(path), report_lines(3000));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask leaves out the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0640U);  // the file it replaced kept its permissions
  EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"DRIFT.DVL"});
}

TEST(TextOutFile, ALinkIsWrittenThroughAndAFolderInPlaceCannotBeOpened) {
  const test::ScratchDir dir;
  fs::create_directory(dir / "store");
  test::write_file(dir / "store" / "table.csv", "old\r\n");
  // A relative target is looked up from the folder of the link, not from the working directory.
  fs::create_symlink("store/table.csv", dir / "table.csv");
  TextOutFile out;
  ASSERT_TRUE(out.open((dir / "table.csv").string()));
  out.line("new");
  out.close();
  // Putting a new file at the link's own path would have turned the link into a plain file and
  // left the stored table old.
  EXPECT_TRUE(fs::is_symlink(dir / "table.csv"));
  EXPECT_EQ(test::read_file(dir / "store" / "table.csv"), "new\r\n");
  EXPECT_EQ(folder_names(dir / "store"), std::vector<std::string>{"table.csv"});

  fs::create_directory(dir / "DRIFT.DVL");
  // The same writer is opened again after its close(), and each failed open replaces the errno it
  // reports.
  EXPECT_FALSE(out.open((dir / "DRIFT.DVL").string()));
  EXPECT_EQ(out.open_error(), EISDIR);
  // The link points to itself, so following it never reaches a file and the open gives ELOOP.
  fs::create_symlink("loop", dir / "loop");
  EXPECT_FALSE(out.open((dir / "loop").string()));
  EXPECT_EQ(out.open_error(), ELOOP);
}

TEST(TextOutFileErrors, AFifoNobodyReadsAnyMoreIsAWriteFailure) {
  const std::string path = test::scratch_path("printer.fifo");
  ::unlink(path.c_str());
  // mkfifo fails if the name exists, so a FIFO left from an earlier run is removed first.
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // O_NONBLOCK lets the reading end open without waiting for a writer. It must be open before the
  // writer, whose own open could otherwise wait for a reader or fail.
  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  // Writing to a FIFO without a reader raises SIGPIPE, which by default ends the process. Ignored,
  // it leaves the write to fail with EPIPE, the error this test is about.
  sigaction(SIGPIPE, &ignore, &previous);
  TextOutFile out;
  ASSERT_TRUE(out.open(path));
  ::close(reader);
  out.line("nobody reads this");
  // The line is still in the buffer when the reader has gone, so the failure comes from the write
  // at close().
  const RunStop stop = stop_of([&] { out.close(); });
  sigaction(SIGPIPE, &previous, nullptr);
  EXPECT_EQ(stop.status, ExitStatus::kWriteFailed);
  EXPECT_EQ(stop.message, "qorv: cannot write '" + path + "': Broken pipe");
}

}  // namespace
}  // namespace qorv::util
