/*
 * Shares icon fetches among the pages that ask for the same URL. lookup() answers from a known
 * entry or queues the caller, starting a fetch if none is running; finish() then keeps or erases
 * the entry and calls those queued. Each fetch has a number, which tells its result from that of
 * an earlier fetch of the same URL.
 */
#include "platform/web/chromium/favicon_cache.h"

#include "platform/system/run_loop.h"

namespace platform::chromium {

void FaviconCache::lookup(const std::string& url, const CommandChannel* owner, const Fetch& fetch,
                          std::function<void(SharedImage)> done) {
  Entry& entry = entries_[url];
  if (entry.known) {
    // A known failure has no icon and no place in recent_, so its iterator must not be used.
    if (entry.icon) recent_.splice(recent_.begin(), recent_, entry.recent);
    done(entry.icon);
    return;
  }
  entry.waiters.push_back(std::move(done));
  if (entry.job) return;
  uint64_t number = nextFetch_++;
  entry.fetchNumber = number;
  entry.owner = owner;
  // The job may finish before fetch() returns; the entry is looked up afresh.
  auto job = fetch([this, url, number](SharedImage icon, bool keep) {
    finish(url, number, std::move(icon), keep);
  });
  auto it = entries_.find(url);
  if (it != entries_.end() && it->second.fetchNumber == number && !it->second.known)
    it->second.job = std::move(job);
}

void FaviconCache::finish(const std::string& url, uint64_t fetchNumber, SharedImage icon,
                          bool keep) {
  auto it = entries_.find(url);
  // A late result is ignored: if fetch 3 was abandoned and fetch 4 now runs for the URL, a result
  // numbered 3 changes nothing.
  if (it == entries_.end() || it->second.fetchNumber != fetchNumber || it->second.known) return;
  auto waiters = std::move(it->second.waiters);
  // The job is released from the main loop, not from inside its own callback.
  auto job = std::move(it->second.job);
  if (keep) {
    it->second.known = true;
    it->second.icon = icon;
    it->second.waiters.clear();
    if (icon) keepIcon(url, it->second);
  } else {
    entries_.erase(it);
  }
  // Called from a local list once the entry is settled, because a waiter may call lookup() and
  // change entries_.
  for (auto& waiter : waiters) waiter(icon);
  if (job) deferCall([job] {});
}

void FaviconCache::keepIcon(const std::string& url, Entry& entry) {
  recent_.push_front(url);
  entry.recent = recent_.begin();
  if (recent_.size() <= MOST_KEPT_ICONS) return;
  // The least recently used icon is forgotten: a later page fetches it again.
  entries_.erase(recent_.back());
  // Removed only after the erase above, which reads its key from this string.
  recent_.pop_back();
}

void FaviconCache::abandonFetchesOf(const CommandChannel* owner) {
  std::vector<std::function<void(SharedImage)>> waiters;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.known || it->second.owner != owner) {
      ++it;
      continue;
    }
    for (auto& waiter : it->second.waiters) waiters.push_back(std::move(waiter));
    // Erasing the entry also releases its job, which stops the fetch.
    it = entries_.erase(it);
  }
  // Called after the loop, as a waiter that looks up another icon would change entries_ during the
  // walk.
  for (auto& waiter : waiters) waiter(nullptr);
}

bool FaviconCache::knows(const std::string& url) const {
  auto it = entries_.find(url);
  return it != entries_.end() && it->second.known;
}

}  // namespace platform::chromium
