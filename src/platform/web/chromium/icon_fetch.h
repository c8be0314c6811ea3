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
#include "platform/web/chromium/devtools_connection.h"
#include "platform/web/chromium/favicon_cache.h"

namespace platform::chromium {

inline constexpr double ICON_FETCH_SECONDS = 5;
inline constexpr size_t MAX_ICON_BYTES = 4 * 1024 * 1024;

class IconFetch {
 public:
  // Starts the fetch; done is called once, from the main loop, unless the
  // returned object is destroyed first.
  static std::shared_ptr<IconFetch> start(CommandChannel& channel, const std::string& sessionId,
                                          const std::string& frameId, const std::string& url,
                                          FaviconCache::FetchDone done);
  IconFetch(CommandChannel& channel, std::string sessionId, FaviconCache::FetchDone done);
  IconFetch(const IconFetch&) = delete;
  IconFetch& operator=(const IconFetch&) = delete;

 private:
  void begin(const std::string& frameId, const std::string& url);
  void onResource(const Json& result, const Json* error);
  void readMore();
  void onRead(const Json& result, const Json* error);
  void finish(SharedImage icon, bool keep);

  CommandChannel& channel_;
  std::string sessionId_, stream_, bytes_;
  FaviconCache::FetchDone done_;
  Timer timer_;
  bool finished_ = false;
  Lifeline life_;
};

// Whether a command's error means the browser or the page went away (so a
// failure says nothing about the icon itself).
bool isTransientCommandError(const Json& error);

}  // namespace platform::chromium
