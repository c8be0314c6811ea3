/*
 * Decides when a page attempt has loaded and settled, driven by the frames, the network, the icon
 * lookup and three timers. framesStopped opens the settling phase; iconArrived and quietReached
 * each clear a pending flag and call settleWhenDone, which tells loaded and then finishes or
 * starts the icon's grace time. navigationBegan takes settling back until the frames stop again,
 * while failed and stop end the attempt.
 */
#include "platform/web/chromium/load_watcher.h"

#include <algorithm>
#include <chrono>

namespace platform::chromium {

namespace {
double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

LoadWatcher::LoadWatcher(double timeoutSeconds, Events events) : events_(std::move(events)) {
  deadline_ = Timer(timeoutSeconds, life_.guard([this] { onDeadline(); }));
}

void LoadWatcher::framesStopped(const IconLookup& lookup, NetworkQuiet* network) {
  if (settling_ || settled_ || failed_) return;
  settling_ = true;
  stoppedAt_ = now();
  icon_ = nullptr;
  // Set before the lookup starts, because iconArrived ignores an answer while this flag is off.
  iconPending_ = static_cast<bool>(lookup);
  quietPending_ = network && network->inFlight() > 0;
  network_ = quietPending_ ? network : nullptr;
  if (iconPending_)
    favicon_ = lookup(life_.guard([this](SharedImage icon) { iconArrived(std::move(icon)); }));
  if (quietPending_) {
    lateContent_ = Timer(LATE_CONTENT_SECONDS, life_.guard([this] { quietReached(); }));
    network_->whenQuiet(life_.guard([this] { quietReached(); }));
  }
  // With no lookup and a quiet network, loaded and settled are both told inside this call.
  settleWhenDone();
}

void LoadWatcher::iconArrived(SharedImage icon) {
  if (!iconPending_) return;
  if (settled_) {
    // Late: told on its own, from the main loop, since the page may close
    // on it and this call comes from the loader; pending until told.
    deferCall(life_.guard([this, icon = std::move(icon)] {
      // Asked again because failed() may have dropped the icon since the call was deferred.
      if (!iconPending_) return;
      iconPending_ = false;
      events_.lateIcon(icon);
    }));
    return;
  }
  if (!settling_) return;
  icon_ = std::move(icon);
  iconPending_ = false;
  iconGrace_.cancel();
  settleWhenDone();
}

// Reached from the network or from the lateContent_ timer; whichever comes first turns the other
// off.
void LoadWatcher::quietReached() {
  if (!settling_ || !quietPending_) return;
  quietPending_ = false;
  lateContent_.cancel();
  if (network_) network_->cancel();
  settleWhenDone();
}

void LoadWatcher::settleWhenDone() {
  if (!settling_ || quietPending_) return;
  // Never reset, so a second settling after a navigation does not tell loaded again.
  if (!loadedTold_) {
    loadedTold_ = true;
    events_.loaded();
  }
  if (!iconPending_) {
    finish();
    return;
  }
  if (!iconGrace_.pending())
    iconGrace_ = Timer(ICON_GRACE_SECONDS, life_.guard([this] { finish(); }));
}

void LoadWatcher::navigationBegan() {
  // After settling this returns early, so a later navigation leaves a late icon's lookup running;
  // dropLateIcon ends that.
  if (!settling_) return;
  settling_ = iconPending_ = quietPending_ = false;
  favicon_.reset();
  lateContent_.cancel();
  iconGrace_.cancel();
  if (network_) network_->cancel();
}

void LoadWatcher::failed(bool keepDeadline) {
  failed_ = true;
  navigationBegan();
  dropLateIcon();
  if (!keepDeadline) deadline_.cancel();
}

void LoadWatcher::stop() {
  life_.renew();
  navigationBegan();
  dropLateIcon();
  deadline_.cancel();
}

void LoadWatcher::dropLateIcon() {
  if (!settled_) return;
  iconPending_ = false;
  favicon_.reset();
}

double LoadWatcher::lateContentSecondsLeft() const {
  if (stoppedAt_ == 0) return 0;
  // Frames that stopped 1.2 seconds ago leave 1.8 of the 3; past the limit the answer is 0.
  return std::max(0.0, LATE_CONTENT_SECONDS - (now() - stoppedAt_));
}

void LoadWatcher::finish() {
  if (!settling_) return;
  settling_ = false;
  // iconPending_ is left as it is: if still set, it sends the icon's later arrival to lateIcon.
  settled_ = true;
  deadline_.cancel();
  lateContent_.cancel();
  iconGrace_.cancel();
  if (network_) network_->cancel();
  // Last: the page may close meanwhile.
  events_.settled(std::move(icon_));
}

void LoadWatcher::onDeadline() {
  if (settling_)
    finish();  // loaded; only the icon or the late requests were late
  else if (!settled_ && !failed_)
    events_.timedOut();
}

}  // namespace platform::chromium
