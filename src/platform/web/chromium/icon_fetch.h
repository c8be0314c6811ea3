// Fetches one icon file through the browser's own network stack (so proxies,
// cookies and certificates are the page's own): Network.loadNetworkResource
// on the page's frame, then the body read from its stream in pieces. Bounded
// in time (ICON_FETCH_SECONDS) and size (MAX_ICON_BYTES); the bytes are
// decoded at a bounded size.
#pragma once

#include <memory>
#include <string>

#include "platform/system/lifeline.h"
#include "platform/system/run_loop.h"
#include "platform/web/chromium/favicon_cache.h"
#include "platform/web/chromium/session.h"

namespace platform::chromium {

inline constexpr double ICON_FETCH_SECONDS = 5;
inline constexpr size_t MAX_ICON_BYTES = 4 * 1024 * 1024;

class IconFetch {
 public:
  // Starts the fetch; done is called once, from the main loop, unless the
  // returned object is destroyed first.
  static std::shared_ptr<IconFetch> start(const Session& session, const std::string& frameId,
                                          const std::string& url, FaviconCache::FetchDone done);
  IconFetch(Session session, FaviconCache::FetchDone done);
  IconFetch(const IconFetch&) = delete;
  IconFetch& operator=(const IconFetch&) = delete;

 private:
  void begin(const std::string& frameId, const std::string& url);
  void onResource(const Json& result, const Json* error);
  void readMore();
  void onRead(const Json& result, const Json* error);
  void finish(SharedImage icon, bool keep);

  Session session_;
  std::string stream_, bytes_;
  FaviconCache::FetchDone done_;
  Timer timer_;
  bool finished_ = false;
  Lifeline life_;
};

}  // namespace platform::chromium
