#include "platform/chromium/web_engine.h"

#include <glib-unix.h>
#include <algorithm>
#include <csignal>
#include <cstdlib>

#include "platform/chromium/net_errors.h"
#include "platform/run_loop.h"

namespace platform::chromium {

namespace {

// Pages loading at once. Eight gave the best time for 100 pages within the
// memory budget (bench/README.md); SNAPGLYPH_MAX_PAGES overrides.
constexpr size_t DEFAULT_MAX_PAGES = 8;
// Pages open at once (loading, or loaded and waiting for a delay or capture),
// per page allowed to load. Pages that wait for a -d delay hold their slot for
// that long; a low bound serialises such runs by batches (100 files with
// -d 3: 20 s with 32 open pages, 10.7 s unbounded), a high one costs about
// 12 MB per open page (bench/README.md). SNAPGLYPH_MAX_OPEN_PAGES overrides.
constexpr size_t OPEN_PAGES_PER_LOADING_PAGE = 8;
// New browsers started in one run after the first, before the engine gives up.
constexpr int MAX_RESTARTS = 16;

size_t pagesFromEnvironment(const char* name, size_t fallback) {
  if (const char* text = std::getenv(name)) {
    long value = std::strtol(text, nullptr, 10);
    if (value > 0 && value <= 1024) return static_cast<size_t>(value);
  }
  return fallback;
}

// An interrupted run still closes its browser and removes the profile.
gboolean onTerminatingSignal(gpointer signalNumber) {
  WebEngine::instance().shutdown();
  std::_Exit(128 + GPOINTER_TO_INT(signalNumber));
  return G_SOURCE_REMOVE;
}

void erase(std::vector<EnginePage*>& pages, EnginePage* page) {
  pages.erase(std::remove(pages.begin(), pages.end(), page), pages.end());
}

}  // namespace

WebEngine& WebEngine::instance() {
  static WebEngine* engine = new WebEngine;  // lives until the process ends
  return *engine;
}

WebEngine::WebEngine()
    : maxPages_(pagesFromEnvironment("SNAPGLYPH_MAX_PAGES", DEFAULT_MAX_PAGES)),
      maxOpenPages_(pagesFromEnvironment("SNAPGLYPH_MAX_OPEN_PAGES",
                                         OPEN_PAGES_PER_LOADING_PAGE * maxPages_)) {}

void WebEngine::enqueue(EnginePage* page, bool again) {
  if (again)
    queue_.push_front(page);
  else
    queue_.push_back(page);
  switch (state_) {
    case State::Stopped:
      startBrowser();
      break;
    case State::Failed:
      failQueuedPages();
      break;
    case State::Ready:
      pump();
      break;
    case State::Starting:
      break;
  }
}

void WebEngine::loadFinished(EnginePage* page) {
  size_t before = loading_.size();
  erase(loading_, page);
  if (loading_.size() != before) pump();
}

void WebEngine::release(EnginePage* page) {
  queue_.erase(std::remove(queue_.begin(), queue_.end(), page), queue_.end());
  erase(open_, page);
  erase(loading_, page);
  if (browser_) browser_->detach(page);
  pump();
}

void WebEngine::pump() {
  if (state_ != State::Ready || !browser_) return;
  while (!queue_.empty() && loading_.size() < maxPages_ && open_.size() < maxOpenPages_) {
    EnginePage* page = queue_.front();
    queue_.pop_front();
    open_.push_back(page);
    loading_.push_back(page);
    browser_->attach(page);
    page->open(*browser_);
  }
}

void WebEngine::startBrowser() {
  state_ = State::Starting;
  static bool signalsInstalled = false;
  if (!signalsInstalled) {
    signalsInstalled = true;
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
      g_unix_signal_add(sig, onTerminatingSignal, GINT_TO_POINTER(sig));
  }
  browser_ = std::make_unique<Browser>(Browser::Callbacks{
      [this] { onBrowserReady(); },
      [this](const std::string& reason, bool atStart) { onBrowserFailed(reason, atStart); },
      [this](const std::string& text) { note(text); }});
  browser_->start(queue_.empty() || queue_.front()->scriptsEnabled());
}

void WebEngine::onBrowserReady() {
  state_ = State::Ready;
  everReady_ = true;
  pump();
}

void WebEngine::onBrowserFailed(const std::string& reason, bool atStart) {
  if (failureReporter_) failureReporter_(atStart && !everReady_, reason, browser_->logTail());
  // Nothing may use the old browser any more: its pages, its icon fetches.
  std::vector<EnginePage*> lost = open_;
  open_.clear();
  loading_.clear();
  faviconCache_.abandonFetches();
  browser_.reset();
  if (atStart || restarts_ >= MAX_RESTARTS) {
    state_ = State::Failed;
    failure_ = loadError(
        WEB_ERROR_BROWSER_UNAVAILABLE,
        everReady_ ? "The web browser quit and could not be started again (" + reason + ")"
                   : "Cannot start the web browser (" + reason + ")",
        "");
  } else {
    note("the web browser quit (" + reason + "); starting a new one");
    state_ = State::Starting;  // pages that try again only queue up meanwhile
  }
  for (EnginePage* page : lost) page->browserLost();
  if (state_ == State::Failed) {
    failQueuedPages();
  } else if (!queue_.empty()) {
    ++restarts_;
    startBrowser();
  } else {
    state_ = State::Stopped;
  }
}

void WebEngine::failQueuedPages() {
  // From the main loop, like every other callback; pages destroyed meanwhile
  // have left the queue.
  deferCall([this] {
    while (state_ == State::Failed && !queue_.empty()) {
      EnginePage* page = queue_.front();
      queue_.pop_front();
      page->engineFailed(failure_);
    }
  });
}

void WebEngine::shutdown() {
  state_ = State::Stopped;
  std::vector<EnginePage*> pages = open_;
  pages.insert(pages.end(), queue_.begin(), queue_.end());
  open_.clear();
  queue_.clear();
  for (EnginePage* page : pages) page->engineShutDown();
  faviconCache_.abandonFetches();
  if (browser_) browser_->shutdown();
  browser_.reset();
  queue_.clear();
  open_.clear();
  loading_.clear();
}

}  // namespace platform::chromium
