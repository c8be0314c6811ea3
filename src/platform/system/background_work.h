// Work that runs off the main loop: a few threads take jobs in the order
// they were given; each job's done handler runs afterwards from the main
// loop, like any other callback there (and counts as handled input, so a
// slice of the loop ends for it). A job must not touch what the main loop
// uses meanwhile: it gets its inputs moved in and hands its results back
// through done.
#pragma once

#include <functional>

namespace platform {

// Threads for runInBackground: enough to keep icon composition (draw,
// encode, store: 10-30 ms a page) off the main loop, few enough to leave
// the cores to the browsers: a quarter of the cores, 1 to 3.
unsigned defaultBackgroundThreads(unsigned cores);
// The program's setting of that number, given before the first job (later
// calls change nothing).
void setBackgroundThreads(unsigned threads);

void runInBackground(std::function<void()> work, std::function<void()> done);

// The same for work that mostly waits (for a child process): it runs on
// threads of its own (four), never in the way of runInBackground's.
void runWaitingInBackground(std::function<void()> work, std::function<void()> done);

}  // namespace platform
