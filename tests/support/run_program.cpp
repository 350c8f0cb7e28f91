// A program of the project run as a child process.
#include "support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <fstream>

namespace qorv::test {
namespace {

// Starts a program with fork and exec, watches it through /proc and gathers its output and
// outcome. The constructor launches the child with its output going into pipes; signal_when may
// then wait for a state and send a signal, and finish reaps the child and fills the ProgramRun.
// Both waits keep calling drain, because a child whose pipe is full would block in write and never
// get further. Times come from the steady clock, so changes of the system time do not disturb the
// deadlines.
double now_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The line of /proc/<pid>/status that starts with `key`, without the key.
std::string status_field(pid_t pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  }
  // Also the result when the process is gone, so callers must accept an empty string.
  return {};
}

// Everything left in the pipe (its writer is gone).
void read_rest(int fd, std::string& into) {
  std::array<char, 65536> buffer{};
  for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;) {
    into.append(buffer.data(), static_cast<std::size_t>(n));
  }
}

}  // namespace

bool catches_sigint(pid_t pid) {
  const std::string mask = status_field(pid, "SigCgt:");
  if (mask.empty()) return false;
  // The mask is hexadecimal with bit n-1 standing for signal n. SIGINT is 2, so a mask of 4002 has
  // its bit (value 2) set.
  return (std::stoull(mask, nullptr, 16) & (1ULL << (SIGINT - 1))) != 0;
}

char process_state(pid_t pid) {
  const std::string state = status_field(pid, "State:");
  // The field looks like a tab followed by "S (sleeping)"; its first non-blank character is the
  // letter.
  const std::size_t at = state.find_first_not_of(" \t");
  return at == std::string::npos ? '?' : state[at];
}

long long bytes_read(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

bool holds_flock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  std::string line;
  // The blanks on both sides keep process 12 from matching a line of process 123.
  const std::string owner = " " + std::to_string(pid) + " ";
  while (std::getline(locks, line)) {
    if (line.find("FLOCK") != std::string::npos && line.find(owner) != std::string::npos) {
      return true;
    }
  }
  return false;
}

ProgramProcess::ProgramProcess(const std::string& program, const std::filesystem::path& dir,
                               const std::vector<std::string>& args, Options options) {
  int out[2];
  int err[2];
  int keyboard[2] = {-1, -1};
  // Close-on-exec: no other run started meanwhile keeps them open.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
  if (options.silent_keyboard && pipe2(keyboard, O_CLOEXEC) != 0) return;
  started_ = now_seconds();
  pid_ = fork();
  if (pid_ == 0) {
    // From here to execv this is the child. It leaves through _exit, so that the stdio buffers and
    // exit handlers copied from the test process do not run twice.
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int in = options.silent_keyboard ? keyboard[0] : open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (in < 0) _exit(126);
    // The duplicates made by dup2 do not inherit close-on-exec, so 0, 1 and 2 survive execv while
    // the original descriptors close.
    dup2(in, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // Set after the fork, so the limit binds the child and not the test process.
    if (options.file_size_limit >= 0) {
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = static_cast<rlim_t>(options.file_size_limit);
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv;
    std::string name = program;
    argv.push_back(name.data());
    // execv wants pointers to writable characters; the copies own them and must not change once
    // their addresses are in argv.
    std::vector<std::string> copies(args);
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(name.c_str(), argv.data());
    _exit(127);
  }
  // The parent gives up its write ends; otherwise read_rest would never see the end of the pipes.
  close(out[1]);
  close(err[1]);
  out_fd_ = out[0];
  err_fd_ = err[0];
  if (options.silent_keyboard) {
    close(keyboard[0]);
    // Held open so that a read on the child's standard input blocks instead of meeting the end of
    // file.
    keyboard_fd_ = keyboard[1];
  }
}

ProgramProcess::~ProgramProcess() {
  // A child that finish has not reaped is killed and waited for, so no process or zombie outlives
  // the object.
  if (pid_ > 0 && !finished_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {out_fd_, err_fd_, keyboard_fd_}) {
    if (fd >= 0) close(fd);
  }
}

void ProgramProcess::drain(int timeout_ms) {
  std::array<pollfd, 2> fds{{{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}}};
  if (poll(fds.data(), fds.size(), timeout_ms) <= 0) return;
  std::array<char, 65536> buffer{};
  for (std::size_t i = 0; i < fds.size(); ++i) {
    // POLLHUP counts too: a closed pipe can still hold data, and once empty it just reads 0 bytes.
    if ((fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
    const ssize_t n = read(fds[i].fd, buffer.data(), buffer.size());
    if (n > 0) (i == 0 ? out_ : err_).append(buffer.data(), static_cast<std::size_t>(n));
  }
}

void ProgramProcess::signal_when(const std::function<bool(pid_t)>& reached, int signal) {
  if (pid_ <= 0) return;
  const double deadline = now_seconds() + 10.0;
  while (!reached(pid_) && now_seconds() < deadline) drain(10);
  // Reached after the deadline as well, so the signal is sent even if the condition never held.
  signalled_ = now_seconds();
  kill(pid_, signal);
}

ProgramRun ProgramProcess::finish(double timeout_seconds) {
  ProgramRun r;
  if (pid_ <= 0) return r;
  int wstatus = 0;
  const double deadline = now_seconds() + timeout_seconds;
  // With WNOHANG, 0 means that the child is still running; drain then paces the loop by up to 10
  // ms.
  while (waitpid(pid_, &wstatus, WNOHANG) == 0) {
    if (now_seconds() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &wstatus, 0);
      break;
    }
    drain(10);
  }
  finished_ = true;
  const double end = now_seconds();
  // Output written between the last drain and the exit is still in the pipes.
  read_rest(out_fd_, out_);
  read_rest(err_fd_, err_);
  r.seconds = end - started_;
  r.after_signal = signalled_ < 0 ? 0.0 : end - signalled_;
  if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
  r.out = out_;
  r.err = err_;
  return r;
}

ProgramRun run_program(const std::string& program, const std::filesystem::path& dir,
                       const std::vector<std::string>& args, bool interrupt) {
  ProgramProcess p(program, dir, args);
  if (interrupt) {
    // Remembers when the handler was first seen, so that the signal goes out 0.2 s later, when the
    // program has moved on from installing it.
    double caught = -1.0;
    p.signal_when([&caught](pid_t pid) {
      if (caught < 0 && catches_sigint(pid)) caught = now_seconds();
      return caught >= 0 && now_seconds() > caught + 0.2;
    });
  }
  return p.finish();
}

}  // namespace qorv::test
