// Work that runs off the main loop: a few threads take jobs in the order
// they were given; each job's done handler runs afterwards from the main
// loop, like any other callback there (and counts as handled input, so a
// slice of the loop ends for it). A job must not touch what the main loop
// uses meanwhile: it gets its inputs moved in and hands its results back
// through done.
#pragma once

#include <functional>

namespace platform {

void runInBackground(std::function<void()> work, std::function<void()> done);

// The same for work that mostly waits (for a child process): it runs on
// threads of its own (four), never in the way of runInBackground's.
void runWaitingInBackground(std::function<void()> work, std::function<void()> done);

}  // namespace platform
