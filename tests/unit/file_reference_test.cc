/*
 * Checks that a file reference still leads to its file after a rename and gives nothing once the
 * file is deleted, and that references stop being handed out while descriptors remain for other
 * files.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cstdio>

#include "platform/system/file_reference.h"
#include "support/temp_dir.h"

TEST(FileReference, FollowsRenamesAndReportsDeletion) {
  TempDir dir;
  writeTextFile(dir / "a.webloc", "x");
  auto reference = platform::FileReference::make(dir / "a.webloc");
  ASSERT_TRUE(reference);
  // Starts as true, so the check below shows that resolve itself writes false when the path is the
  // same.
  bool changed = true;
  EXPECT_EQ(reference->resolve(&changed), dir / "a.webloc");
  EXPECT_FALSE(changed);
  ASSERT_EQ(std::rename((dir / "a.webloc").c_str(), (dir / "b (deleted)").c_str()), 0);
  EXPECT_EQ(reference->resolve(&changed), dir / "b (deleted)");  // a real name ending so
  EXPECT_TRUE(changed);
  ::unlink((dir / "b (deleted)").c_str());
  EXPECT_EQ(reference->resolve(&changed), std::nullopt);
  EXPECT_FALSE(platform::FileReference::make(dir / "missing"));
}

// Each test runs in its own process, so lowering the limit here touches no other test.
TEST(FileReference, ReferencesLeaveDescriptorsForTheRestOfTheRun) {
  TempDir dir;
  writeTextFile(dir / "f", "x");
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  limit.rlim_cur = 320;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
  std::vector<platform::FileReference> references;
  for (int i = 0; i < 200; ++i)
    if (auto r = platform::FileReference::make(dir / "f")) references.push_back(std::move(*r));
  // With the limit at 320 and 256 kept back, 64 of the 200 tries give a reference and the others
  // come back empty.
  EXPECT_EQ(references.size(), 320u - 256u);
  // Plenty of descriptors are still there for other files.
  std::vector<int> fds;
  for (int i = 0; i < 100; ++i) fds.push_back(::open((dir / "f").c_str(), O_RDONLY));
  for (int fd : fds) EXPECT_GE(fd, 0);
  for (int fd : fds) ::close(fd);
  // Dropping the references frees their places, so one more can be made.
  references.clear();
  EXPECT_TRUE(platform::FileReference::make(dir / "f"));
}
