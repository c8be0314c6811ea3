// The main run loop: GLib's default main context, run in bounded slices by the
// iconifying mode. Only sources made through this file (timers, deferred
// calls, fd watches) count as "something to run".
#pragma once

#include <functional>

namespace platform {

// Runs one slice of the main loop for at most maxSeconds, returning earlier
// once an input source (an fd watch) has been handled; timers that come due
// fire without ending the slice. Returns false at once, without waiting, when
// no source of ours exists.
bool runMainLoopSlice(double maxSeconds);

// Number of live sources of ours (for tests and diagnostics).
int liveSourceCount();

// A one-shot timer on the main loop; cancelled when destroyed. Move-only.
class Timer {
 public:
  Timer() = default;
  Timer(double seconds, std::function<void()> callback);
  Timer(Timer&& other) noexcept;
  Timer& operator=(Timer&& other) noexcept;
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  ~Timer();

  bool pending() const { return state_ != nullptr; }
  void cancel();

 private:
  struct State;
  static int fire(void* data);
  State* state_ = nullptr;
};

// For sources of ours made elsewhere (work on other threads that reports
// back to the loop): the loop counts one more live source until it is
// released, and the release ends the current slice as handled input does.
// Main loop only.
void retainLoopSource();
void releaseLoopSource();
// Ends the current slice as handled input does (for input that arrives
// through a library's own sources, such as a WebSocket's messages).
void noteInputHandled();

// Calls fn from the main loop soon, outside the current call stack.
void deferCall(std::function<void()> fn);

// Watches an fd for readability or hang-up; the callback runs from the main
// loop and counts as handled input. Removed when destroyed. Move-only.
class FdWatch {
 public:
  FdWatch() = default;
  FdWatch(int fd, bool forWriting, std::function<void()> callback);
  FdWatch(FdWatch&& other) noexcept;
  FdWatch& operator=(FdWatch&& other) noexcept;
  FdWatch(const FdWatch&) = delete;
  FdWatch& operator=(const FdWatch&) = delete;
  ~FdWatch();

  void remove();
  bool active() const { return sourceId_ != 0; }

 private:
  static int dispatch(int fd, unsigned condition, void* data);
  unsigned sourceId_ = 0;
  std::function<void()>* callback_ = nullptr;
};

}  // namespace platform
