// The site icons of one run, by icon URL. Each URL is fetched at most once per
// run: pages that ask while it is being fetched wait for that fetch, and
// failures are kept like icons, so a site without an icon costs one failed
// request per run rather than one wait per page. Only the most recently used
// icons are kept (a folder of a thousand sites must not hold a thousand
// images); failures, which cost nothing to keep, all are.
#pragma once

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/image/image.h"

namespace platform::chromium {

class CommandChannel;
using SharedImage = std::shared_ptr<const Image>;  // null: no icon

class FaviconCache {
 public:
  // The result of a fetch: the icon (or null) and whether it may be kept
  // for the rest of the run (not when the browser went away meanwhile).
  using FetchDone = std::function<void(SharedImage icon, bool keep)>;
  // Starts fetching; the returned job is kept until the fetch is done or
  // abandoned, and destroying it must stop the fetch's callbacks.
  using Fetch = std::function<std::shared_ptr<void>(FetchDone done)>;

  // Calls done with the icon of url: at once when it is known, after the
  // running fetch when there is one, else after a fetch started with fetch,
  // which runs through owner (a browser's channel).
  void lookup(const std::string& url, const CommandChannel* owner, const Fetch& fetch,
              std::function<void(SharedImage)> done);

  // Stops every running fetch of owner (its browser is gone); their waiters
  // get no icon and the URLs stay unknown.
  void abandonFetchesOf(const CommandChannel* owner);

  // Whether the URL's result is known (for tests and diagnostics).
  bool knows(const std::string& url) const;

  // Icons kept at most.
  static constexpr size_t MOST_KEPT_ICONS = 64;

 private:
  struct Entry {
    bool known = false;
    SharedImage icon;
    std::shared_ptr<void> job;
    const CommandChannel* owner = nullptr;
    uint64_t fetchNumber = 0;
    std::vector<std::function<void(SharedImage)>> waiters;
    std::list<std::string>::iterator recent;  // where a kept icon stands in recent_
  };
  void finish(const std::string& url, uint64_t fetchNumber, SharedImage icon, bool keep);
  void keepIcon(const std::string& url, Entry& entry);

  std::map<std::string, Entry> entries_;
  std::list<std::string> recent_;  // URLs of kept icons, the most recently used first
  uint64_t nextFetch_ = 1;
};

}  // namespace platform::chromium
