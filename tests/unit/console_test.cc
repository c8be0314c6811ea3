/*
 * Checks which stream each print function writes to, in what order, and what the verbose switch
 * holds back. The calls run with both streams sent to files, whose contents are then compared
 * whole.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "base/console.h"
#include "support/temp_dir.h"

namespace {

// Runs fn with standard output and error sent to files, and returns what
// each received.
std::pair<std::string, std::string> captured(const std::function<void()>& fn) {
  TempDir dir;
  int out = ::open((dir / "out").c_str(), O_WRONLY | O_CREAT, 0600);
  int err = ::open((dir / "err").c_str(), O_WRONLY | O_CREAT, 0600);
  // Copies of the real streams, needed to put them back once fn has run.
  int savedOut = ::dup(1), savedErr = ::dup(2);
  ::dup2(out, 1);
  ::dup2(err, 2);
  fn();
  ::dup2(savedOut, 1);
  ::dup2(savedErr, 2);
  for (int fd : {out, err, savedOut, savedErr}) ::close(fd);
  return {readTextFile(dir / "out"), readTextFile(dir / "err")};
}

}  // namespace

TEST(Console, StreamsOrderAndVerbosity) {
  // An absent string prints nothing through Print() but "(null)" through %@. Print() takes its
  // text literally, so %d stays. The switch is global and is left off at the end.
  auto [out, err] = captured([] {
    Print(std::string("100%d literal "));
    Print(std::nullopt);
    Printf("%@ %d\n", std::string("caf\xC3\xA9"), 7);
    PrintfErr("error %s\n", "here");
    arg_verbose = false;
    VerbosePrintf("hidden %@\n", std::string("text"));
    arg_verbose = true;
    VerbosePrintf("shown %@\n", std::optional<std::string>());
    arg_verbose = false;
  });
  EXPECT_EQ(out, "100%d literal caf\xC3\xA9 7\nshown (null)\n");
  EXPECT_EQ(err, "error here\n");
}
