// A program of the project run as a child process, the way a user runs it: in a folder of its own,
// standard input from /dev/null (or a keyboard nobody types on), standard output and error kept;
// optionally under a file size limit, and stopped by a signal once it has reached a given point.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qorv::test {

struct ProgramRun {
  int status = -1;  // exit status, or -1 when the program did not exit by itself
  int signal = 0;   // the signal that ended it, if any
  std::string out;
  std::string err;
  double seconds = 0.0;       // from the start to the end
  double after_signal = 0.0;  // from the signal sent by signal_when to the end
};

// What /proc says of a running process: whether it catches SIGINT yet (its stop handlers are
// installed); its state letter ('R' running, 'S' sleeping in a call, ...); the bytes it has read
// so far (rchar, -1 when not known); whether it holds a flock.
bool catches_sigint(pid_t pid);
char process_state(pid_t pid);
long long bytes_read(pid_t pid);
bool holds_flock(pid_t pid);

// One run of `program`, started at construction with `args` in the folder `dir` (its working
// directory). Standard output and error go into pipes, so that the folder holds only what the
// program writes and a file size limit does not reach them.
class ProgramProcess {
 public:
  struct Options {
    long long file_size_limit = -1;  // bytes every file the run writes may hold; -1: no limit
    bool silent_keyboard = false;    // stdin: a pipe kept open that delivers nothing
  };
  ProgramProcess(const std::string& program, const std::filesystem::path& dir,
                 const std::vector<std::string>& args, Options options);
  ProgramProcess(const std::string& program, const std::filesystem::path& dir,
                 const std::vector<std::string>& args)
      : ProgramProcess(program, dir, args, Options{}) {}
  ~ProgramProcess();
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  pid_t pid() const { return pid_; }
  // What the run has written on stdout and stderr so far (while signal_when waits).
  const std::string& out_so_far() const { return out_; }
  const std::string& err_so_far() const { return err_; }
  // Waits (at most 10 s) until `reached` holds for the process, then sends `signal`.
  void signal_when(const std::function<bool(pid_t)>& reached, int signal = SIGINT);
  // Waits for the end; a run that has not ended within `timeout_seconds` is killed (its outcome
  // then has no status).
  ProgramRun finish(double timeout_seconds = 60.0);

 private:
  void drain(int timeout_ms);

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  int keyboard_fd_ = -1;  // the write end of a silent keyboard
  std::string out_;
  std::string err_;
  double started_ = 0.0;
  double signalled_ = -1.0;
  bool finished_ = false;
};

// Runs `program` with `args` in the folder `dir` to its end. With `interrupt`, sends SIGINT once
// the program catches it (its stop handlers are installed), and a little later. A run that does
// not end by itself within a minute is killed.
ProgramRun run_program(const std::string& program, const std::filesystem::path& dir,
                       const std::vector<std::string>& args, bool interrupt = false);

}  // namespace qorv::test
