// The two sides of a page's place in the run's engine: what the engine tells
// a page (EnginePage) and what a page asks of the engine (PageScheduler).
// WebEngine is the one scheduler of a run; tests drive a page with their own.
#pragma once

#include <optional>
#include <string>

#include "base/error_value.h"
#include "platform/web/chromium/favicon_cache.h"
#include "platform/web/chromium/session_host.h"

namespace platform::chromium {

// The engine's view of one page (implemented by WebView::Page).
class EnginePage : public BrowserClient {
 public:
  // A slot is free and the browser ready: load the page in it.
  virtual void open(SessionHost& browser) = 0;
  // No browser can be had: the page fails with the error.
  virtual void engineFailed(const base::ErrorValue& error) = 0;
  // The browser the page was open in has gone away (it is already detached):
  // the page asks for a slot again or fails. A routine loss is that of a
  // browser that had loaded pages (a service ends its sessions after a set
  // time): it does not count against the page's one more try. why names the
  // browser and what became of it.
  virtual void browserLost(bool routine, const std::string& why) = 0;
  // The engine has shut its browser down: the page closes without a callback.
  virtual void engineShutDown() = 0;
  // Whether the page runs scripts. All pages of a run share their settings,
  // and a browser is started with those of the page that starts it.
  virtual bool scriptsEnabled() const = 0;
  // The site whose private windows the page may share (urlSharingSite);
  // absent: it has a window and context of its own.
  virtual const std::optional<std::string>& sharingSite() const = 0;
};

// How long a page may take: to open, load and settle (one deadline), and
// for each capture.
struct PageBounds {
  double loadSeconds = 60;
  double captureSeconds = 20;
};

// What every page of the run is told of its reader: the languages
// (Accept-Language, navigator.languages, the locale) and the colour scheme.
struct PageEnvironment {
  std::string acceptLanguage = "en-US,en";  // the browser adds the weights
  std::string locale = "en-US";
  bool darkColorScheme = false;
};

// What pages of the run may do: load file: pages (only when the user opts
// in), and whether consent dialogs are hidden before a capture.
struct PagePolicy {
  bool allowFileURLs = false;
  bool hideConsentDialogs = true;
};

class PageScheduler {
 public:
  virtual ~PageScheduler() = default;
  // Asks for a slot; open() follows when the page may load. A page that
  // asks again after losing its browser goes to the front.
  virtual void enqueue(EnginePage* page, bool again = false) = 0;
  // The page has finished loading (or failed): another may start loading,
  // while this one stays open for its capture.
  virtual void loadFinished(EnginePage* page) = 0;
  // Whether the loaded page stays open only for its site icon (before its
  // capture or after it): such pages count against a bound of their own, so
  // that pages whose icon hosts are slow do not keep the next ones from
  // opening.
  virtual void waitsOnlyForIcon(EnginePage* page, bool only) = 0;
  // The page no longer needs its slot (closed, or destroyed).
  virtual void release(EnginePage* page) = 0;
  // The run's site icons.
  virtual FaviconCache& faviconCache() = 0;
  virtual PageBounds pageBounds() const = 0;
  virtual const PageEnvironment& pageEnvironment() const = 0;
  virtual const PagePolicy& pagePolicy() const = 0;
};

}  // namespace platform::chromium
