/*
 * Wraps GLib sources in owners that keep one shared count of live sources, raised when a source is
 * made and lowered when it fires for the last time or is removed. A slice refuses to start at a
 * count of zero and stops early when the count falls to zero or the input flag is set. Both are
 * plain globals without locking, so all of this belongs to the main loop's thread.
 */
#include "platform/system/run_loop.h"

#include <glib-unix.h>
#include <glib.h>
#include <cmath>
#include <utility>

namespace platform {

namespace {
int liveSources = 0;
bool inputHandled = false;

// Millisecond timeouts are counted in 32 bits (49.7 days): longer ones are
// kept in whole seconds, rounded up, which never fire early.
constexpr double MAX_MILLISECOND_TIMEOUT = 1000.0 * 1000 * 1000;  // ms, about 11.6 days

guint addTimeout(double seconds, GSourceFunc fire, gpointer data) {
  // Written as a negation so that NaN becomes 0 too.
  if (!(seconds > 0)) seconds = 0;
  if (seconds * 1000 <= MAX_MILLISECOND_TIMEOUT)
    return g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(seconds * 1000), fire, data,
                              nullptr);
  double whole = std::ceil(seconds);
  // Capped first, since converting a double beyond guint's range is undefined. For example,
  // 2,000,000 s is over the millisecond limit and is passed on as whole seconds.
  guint limited = whole >= double(G_MAXUINT) ? G_MAXUINT : static_cast<guint>(whole);
  return g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, limited, fire, data, nullptr);
}
}  // namespace

int liveSourceCount() {
  return liveSources;
}

void retainLoopSource() {
  ++liveSources;
}

void releaseLoopSource() {
  --liveSources;
  inputHandled = true;
}

void noteInputHandled() {
  inputHandled = true;
}

bool runMainLoopSlice(double maxSeconds) {
  if (liveSources == 0) return false;
  bool expired = false;
  // Low priority lets timers and watches that are ready go before the deadline. It is not counted
  // in liveSources, so it cannot keep a slice going by itself.
  guint deadline = g_timeout_add_full(
      G_PRIORITY_LOW, static_cast<guint>(maxSeconds * 1000),
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &expired, nullptr);
  inputHandled = false;
  while (!expired && !inputHandled && liveSources > 0) g_main_context_iteration(nullptr, TRUE);
  // An expired deadline has already removed itself, and its id must not be removed again.
  if (!expired) g_source_remove(deadline);
  return true;
}

// Lives on the heap because GLib holds its address while the Timer may move; each move updates
// owner so that fire() can clear the right Timer.
struct Timer::State {
  guint sourceId = 0;
  std::function<void()> callback;
  Timer* owner = nullptr;
};

Timer::Timer(double seconds, std::function<void()> callback) : state_(new State) {
  state_->callback = std::move(callback);
  state_->owner = this;
  state_->sourceId = addTimeout(seconds, &Timer::fire, state_);
  ++liveSources;
}

Timer::Timer(Timer&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {
  if (state_) state_->owner = this;
}

Timer& Timer::operator=(Timer&& other) noexcept {
  if (this != &other) {
    cancel();
    state_ = std::exchange(other.state_, nullptr);
    if (state_) state_->owner = this;
  }
  return *this;
}

Timer::~Timer() {
  cancel();
}

void Timer::cancel() {
  // state_ is set only while the source is pending, as fire() clears it, so a second cancel
  // neither removes a source twice nor miscounts.
  if (!state_) return;
  g_source_remove(state_->sourceId);
  delete state_;
  state_ = nullptr;
  --liveSources;
}

int Timer::fire(void* data) {
  auto* state = static_cast<State*>(data);
  // The timer is over before its callback runs, so the callback may start a
  // new one or destroy the owner.
  std::function<void()> callback = std::move(state->callback);
  state->owner->state_ = nullptr;
  delete state;
  --liveSources;
  callback();
  return G_SOURCE_REMOVE;
}

void deferCall(std::function<void()> fn) {
  auto* heap = new std::function<void()>(std::move(fn));
  ++liveSources;
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* call = static_cast<std::function<void()>*>(data);
        // Counted down before the call, so the function sees a count without itself.
        --liveSources;
        (*call)();
        delete call;
        return G_SOURCE_REMOVE;
      },
      heap, nullptr);
}

FdWatch::FdWatch(int fd, bool forWriting, std::function<void()> callback)
    : callback_(new std::function<void()>(std::move(callback))) {
  GIOCondition condition =
      static_cast<GIOCondition>((forWriting ? G_IO_OUT : G_IO_IN) | G_IO_HUP | G_IO_ERR);
  sourceId_ = g_unix_fd_add_full(G_PRIORITY_DEFAULT, fd, condition,
                                 reinterpret_cast<GUnixFDSourceFunc>(&FdWatch::dispatch), callback_,
                                 nullptr);
  ++liveSources;
}

FdWatch::FdWatch(FdWatch&& other) noexcept
    : sourceId_(std::exchange(other.sourceId_, 0)),
      callback_(std::exchange(other.callback_, nullptr)) {}

FdWatch& FdWatch::operator=(FdWatch&& other) noexcept {
  if (this != &other) {
    remove();
    sourceId_ = std::exchange(other.sourceId_, 0);
    callback_ = std::exchange(other.callback_, nullptr);
  }
  return *this;
}

FdWatch::~FdWatch() {
  remove();
}

void FdWatch::remove() {
  if (sourceId_ == 0) return;
  g_source_remove(sourceId_);
  sourceId_ = 0;
  delete callback_;
  callback_ = nullptr;
  --liveSources;
}

int FdWatch::dispatch(int, unsigned, void* data) {
  inputHandled = true;
  // A copy, because the callback may remove this watch and free the original.
  std::function<void()> callback = *static_cast<std::function<void()>*>(data);
  callback();
  // Keeps the watch going for the next event. If the callback removed it, the source is already
  // destroyed and this value does not revive it.
  return G_SOURCE_CONTINUE;
}

}  // namespace platform
