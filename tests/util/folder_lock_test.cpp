// One run per output folder, and the stop signals.
#include "util/folder_lock.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "support/scratch_dir.h"
#include "util/run_stop.h"
#include "util/stop_request.h"

namespace qorv::util {
namespace {

TEST(FolderLock, ASecondLockOfTheFolderStopsTheRun) {
  test::ScratchDir dir;
  {
    // Both locks are taken by this one process, so the lock has to conflict within a process too.
    // An fcntl record lock belongs to the process and would let the second one through.
    const FolderLock first(dir.path().string());
    EXPECT_TRUE(first.held());
    try {
      const FolderLock second(dir.path().string());
      ADD_FAILURE() << "a second lock was taken";
    } catch (const RunStop& stop) {
      EXPECT_EQ(stop.status, ExitStatus::kOutputFolderBusy);
      EXPECT_EQ(stop.message, "qorv: another qorv run is writing in '" + dir.path().string() + "'");
    }
  }
  // Released with its holder.
  const FolderLock again(dir.path().string());
  EXPECT_TRUE(again.held());
}

TEST(FolderLock, AMissingFolderIsNotLocked) {
  test::ScratchDir dir;
  // A missing folder gives an object that holds nothing, without an exception, so a caller that
  // needs the lock has to ask held().
  const FolderLock lock((dir.path() / "missing").string());
  EXPECT_FALSE(lock.held());
}

TEST(FolderLocks, EachFolderIsLockedOnceWhateverItsName) {
  test::ScratchDir dir;
  std::filesystem::create_directory(dir / "out");
  // The link's target is relative and resolves from the folder the link stands in, so it leads to
  // dir / "out".
  std::filesystem::create_directory_symlink("out", dir / "link");
  FolderLocks locks;
  locks.add((dir / "out").string());
  locks.add((dir / "link").string());  // the same folder: not locked twice
  locks.add((dir / "out" / ".").string());
  locks.add(dir.path().string());
  // Four adds leave two entries, in the order added and under the first name given. The parent
  // counts as a folder of its own, although it contains "out".
  EXPECT_EQ(locks.folders(),
            (std::vector<std::string>{(dir / "out").string(), dir.path().string()}));
  // Another run (another lock of the folder) is kept out of each.
  for (const std::string& folder : locks.folders()) {
    try {
      const FolderLock second(folder);
      ADD_FAILURE() << "a second lock was taken of " << folder;
    } catch (const RunStop& stop) {
      EXPECT_EQ(stop.status, ExitStatus::kOutputFolderBusy);
    }
  }
}

TEST(StopSignals, HandlersDoNotRestartTheCallTheyInterrupt) {
  install_stop_handlers();
  for (int signal : {SIGINT, SIGTERM}) {
    struct sigaction action {};
    // With a null new action, sigaction reads the current handler and changes nothing.
    sigaction(signal, nullptr, &action);
    // Without SA_RESTART a blocking call that a signal interrupts can return with EINTR, which
    // lets its caller look at the stop request.
    EXPECT_EQ(action.sa_flags & SA_RESTART, 0) << signal;
    EXPECT_NE(action.sa_handler, SIG_DFL) << signal;
  }
  for (int signal : {SIGPIPE, SIGXFSZ}) {
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    // Ignored, these two turn into failed writes (EPIPE, EFBIG) where the default action would end
    // the process.
    EXPECT_EQ(action.sa_handler, SIG_IGN) << signal;
  }
  // A stop signal sets the request.
  set_stop_requested(false);
  // The handler has run by the time raise returns, so the flag can be tested at once. It outlives
  // the test, hence the reset before and after.
  raise(SIGTERM);
  EXPECT_TRUE(stop_requested());
  set_stop_requested(false);
}

TEST(StopSignals, ThreadsStartedWhileHeldNeverTakeThem) {
  auto blocked_in_thread = [] {
    bool blocked = false;
    // A new thread inherits the signal mask of the thread that creates it, so its own mask shows
    // what was blocked at its start.
    std::thread t([&] {
      sigset_t mask;
      pthread_sigmask(SIG_SETMASK, nullptr, &mask);
      blocked = sigismember(&mask, SIGINT) == 1 && sigismember(&mask, SIGTERM) == 1;
    });
    t.join();
    return blocked;
  };
  bool helper = false;
  {
    const StopSignalsHeld held;
    helper = blocked_in_thread();
  }
  EXPECT_TRUE(helper);
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  EXPECT_EQ(sigismember(&mask, SIGINT), 0);  // the calling thread takes them again
  EXPECT_FALSE(blocked_in_thread());
}

}  // namespace
}  // namespace qorv::util
