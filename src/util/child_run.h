// Work done in a child process, so that a library that ends the process without a word (a fault
// signal when memory runs out inside it, an exit or an abort of its own) cannot end the program
// with it: the program sees how the child ended and says so in its own words.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace qorv::util {

// Bytes of the child's stderr that are kept; the rest is read and dropped.
inline constexpr std::size_t kChildErrorBytes = 4096;

struct ChildEnd {
  int status = -1;  // the child's exit status; -1 when a signal ended it
  int signal = 0;   // the signal that ended it, 0 when it exited
  std::string err;  // the first kChildErrorBytes bytes it wrote on stderr
};

// Runs `work` in a child process (fork) whose stderr goes into a pipe, and waits for its end. The
// child's exit status is the value of `work`; an exception that leaves `work` ends the child with
// report_internal_error(program) (status 70). The child shares the program's open files, so it can
// write into a file the program opened. Call it while the program has one thread. A stop request
// (SIGINT, SIGTERM) kills the child and ends the wait with the stop. Throws std::system_error when
// the child cannot be started.
ChildEnd run_in_child(const char* program, const std::function<int()>& work);

// The first line of `text` without its line end (the whole text when it has no line end).
std::string first_line(const std::string& text);

}  // namespace qorv::util
