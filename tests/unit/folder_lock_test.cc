// Runs on one folder take turns: a run that the folder's watch started waits
// for a run at work there, and the one at work can see that it waits.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/system/folder_lock.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

using platform::FolderLock;

TEST(FolderLock, AWaitingRunIsSeenAndTakesItsTurnOnceTheOtherHasEnded) {
  TempDir dir;
  int turn[2];
  ASSERT_EQ(::pipe(turn), 0);
  std::optional<FolderLock> atWork(std::in_place, dir.path(), FolderLock::Kind::Shared);
  ASSERT_TRUE(atWork->held());
  EXPECT_FALSE(atWork->othersWait());
  pid_t watched = ::fork();
  if (watched == 0) {
    // The copy of the lock the child inherits would hold the folder for it.
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != turn[1]) ::close(fd);
    FolderLock alone(dir.path(), FolderLock::Kind::WaitAlone);
    char had = alone.held() ? 'y' : 'n';
    (void)!::write(turn[1], &had, 1);
    ::_exit(0);
  }
  ::close(turn[1]);
  ASSERT_TRUE(eventually([&] { return atWork->othersWait(); }));
  // Another run by hand on the folder meanwhile does not wait.
  FolderLock byHand(dir.path(), FolderLock::Kind::Shared);
  EXPECT_TRUE(byHand.held());
  char had = 0;
  atWork.reset();
  // Still waiting, now for the run by hand (woken, it queues again).
  EXPECT_TRUE(eventually([&] { return byHand.othersWait(); }));
  { FolderLock gone = std::move(byHand); }
  ASSERT_EQ(::read(turn[0], &had, 1), 1);
  EXPECT_EQ(had, 'y');
  ::waitpid(watched, nullptr, 0);
  ::close(turn[0]);
}
