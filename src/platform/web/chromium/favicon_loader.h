// The site icon of one loaded page, found the way a browser finds it: the
// page's <link rel="icon"> elements read from its DOM (which answers also
// with scripts off), ranked for the size the icon is drawn at, then
// /favicon.ico of the document's origin; the first of them (at most
// MAX_ICON_TRIES) that gives an image is the icon. data: icons are decoded
// directly; every other icon comes through the run's FaviconCache, so a
// broken link costs one request per run. The whole lookup is bounded by
// FAVICON_LOOKUP_SECONDS.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/system/lifeline.h"
#include "platform/system/run_loop.h"
#include "platform/web/chromium/favicon_cache.h"
#include "platform/web/chromium/icon_links.h"
#include "platform/web/chromium/session.h"

namespace platform::chromium {

inline constexpr double FAVICON_LOOKUP_SECONDS = 6;
// The links that may name an icon (rel tokens compared without regard to
// case); the ranking looks at them closely.
inline constexpr const char* ICON_LINK_SELECTOR =
    "link[rel~=\"icon\" i][href], link[rel~=\"apple-touch-icon\" i][href], "
    "link[rel~=\"apple-touch-icon-precomposed\" i][href]";
// Links read from one page at most.
inline constexpr size_t MAX_ICON_LINKS = 64;
// Icon URLs tried for one page at most.
inline constexpr size_t MAX_ICON_TRIES = 3;

class FaviconLoader {
 public:
  using Done = std::function<void(SharedImage icon)>;

  FaviconLoader(Session session, FaviconCache& cache, std::string frameId, Done done);
  FaviconLoader(const FaviconLoader&) = delete;
  FaviconLoader& operator=(const FaviconLoader&) = delete;

  // Starts the lookup; done follows once from the main loop (null: no icon),
  // unless the loader is destroyed first.
  void start();

 private:
  void onDocument(const Json& result, const Json* error);
  void onLinks(const Json& result, const Json* error);
  void onAttributes(size_t index, const Json& result, const Json* error);
  void chooseCandidates();
  void tryNext();
  void finish(SharedImage icon);

  Session session_;
  FaviconCache& cache_;
  std::string frameId_, baseURL_, documentURL_;
  Done done_;
  std::vector<IconLink> links_;
  std::vector<std::string> candidates_;  // icon URLs still to try, best last
  size_t attributesLeft_ = 0;
  Timer timer_;
  bool finished_ = false;
  Lifeline life_;
};

}  // namespace platform::chromium
