// A child process for work that may end its process: fork, stderr through a pipe, waitpid.
#include "util/child_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "util/internal_error.h"
#include "util/stop_request.h"

namespace qorv::util {
namespace {

[[noreturn]] void child_main(const char* program, int err_fd, const std::function<int()>& work) {
  int status = 70;
  if (::dup2(err_fd, STDERR_FILENO) >= 0) {
    ::close(err_fd);
    try {
      status = work();
    } catch (...) {
      status = report_internal_error(program);
    }
  }
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(status);
}

// Kills the child and waits for it, so that no process is left behind.
void kill_and_reap(pid_t pid) {
  ::kill(pid, SIGKILL);
  int ignored = 0;
  while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

ChildEnd run_in_child(const char* program, const std::function<int()>& work) {
  int pipe_fds[2] = {-1, -1};
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot start a child process");
  }
  // Nothing buffered is written twice: the child leaves with _exit, and the buffers are empty.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    throw std::system_error(error, std::generic_category(), "cannot start a child process");
  }
  if (pid == 0) {
    ::close(pipe_fds[0]);
    child_main(program, pipe_fds[1], work);
  }
  ::close(pipe_fds[1]);

  ChildEnd end;
  char buffer[1024];
  for (;;) {
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n > 0) {
      const std::size_t room = kChildErrorBytes - end.err.size();
      end.err.append(buffer, std::min(static_cast<std::size_t>(n), room));
      continue;
    }
    if (n == 0) break;
    if (errno != EINTR) break;  // the pipe cannot fail otherwise; the wait below ends the child
    if (stop_requested()) {
      ::close(pipe_fds[0]);
      kill_and_reap(pid);
      throw_if_stop_requested();
    }
  }
  ::close(pipe_fds[0]);
  int wait_status = 0;
  while (::waitpid(pid, &wait_status, 0) < 0) {
    if (errno != EINTR) {
      throw std::system_error(errno, std::generic_category(), "cannot wait for a child process");
    }
    if (stop_requested()) {
      kill_and_reap(pid);
      throw_if_stop_requested();
    }
  }
  if (WIFEXITED(wait_status)) {
    end.status = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    end.signal = WTERMSIG(wait_status);
  }
  return end;
}

std::string first_line(const std::string& text) {
  const std::size_t end = text.find('\n');
  return end == std::string::npos ? text : text.substr(0, end);
}

}  // namespace qorv::util
