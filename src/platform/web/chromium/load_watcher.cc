#include "platform/web/chromium/load_watcher.h"

namespace platform::chromium {

LoadWatcher::LoadWatcher(double timeoutSeconds, Events events) : events_(std::move(events)) {
  deadline_ = Timer(timeoutSeconds, life_.guard([this] { onDeadline(); }));
}

void LoadWatcher::framesStopped(const IconLookup& lookup) {
  if (settling_ || settled_ || failed_) return;
  settling_ = true;
  if (!lookup) {
    finish(nullptr);
    return;
  }
  favicon_ = lookup(life_.guard([this](SharedImage icon) { finish(std::move(icon)); }));
}

void LoadWatcher::navigationBegan() {
  if (!settling_) return;
  settling_ = false;
  favicon_.reset();
}

void LoadWatcher::failed(bool keepDeadline) {
  failed_ = true;
  settling_ = false;
  favicon_.reset();
  if (!keepDeadline) deadline_.cancel();
}

void LoadWatcher::stop() {
  life_.renew();
  deadline_.cancel();
  favicon_.reset();
  settling_ = false;
}

void LoadWatcher::finish(SharedImage icon) {
  if (!settling_) return;
  settling_ = false;
  settled_ = true;
  deadline_.cancel();
  // Last: the page may close meanwhile.
  events_.settled(std::move(icon));
}

void LoadWatcher::onDeadline() {
  if (settling_)
    finish(nullptr);  // loaded; only the icon was late
  else if (!settled_ && !failed_)
    events_.timedOut();
}

}  // namespace platform::chromium
