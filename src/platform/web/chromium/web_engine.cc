#include "platform/web/chromium/web_engine.h"

#include <glib-unix.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>

#include "base/environment_setting.h"
#include "platform/desktop/color_scheme.h"
#include "platform/system/run_loop.h"
#include "platform/system/usable_cores.h"
#include "platform/system/user_languages.h"
#include "platform/web/chromium/net_errors.h"

namespace platform::chromium {

namespace {

// Pages loading at once, over all browsers of the run's own pool: eight, or
// four a browser where there are more than two (three browsers: 1000 pages
// of distinct hosts 16.3 s with 12 against 18.0 s with 8, at 130 MB more;
// real pages alike; bench/README.md). SNAPGLYPH_MAX_PAGES overrides.
constexpr size_t DEFAULT_MAX_PAGES = 8;
constexpr size_t PAGES_PER_BROWSER = 4;
// Pages open at once (loading, or loaded and waiting for a delay or a
// capture): eight per page allowed to load, at most MAX_DEFAULT_OPEN_PAGES;
// as many again may stay open only for a site icon on its way (in their
// grace before the capture, or after it; 40 pages whose icons answer after
// 3 s: 3.8 s, against 6.7 s when they counted with the others). Pages that
// wait for a -d delay stay open that long; a low bound serialises such runs
// by batches, a high one costs about 25 MB per open page: 100 real pages
// with -d 3 took 6.7 s at 2.0 GB with 96 open, 10.5 s at 1.0 GB with 36,
// 13.3 s at 0.9 GB with 32 (bench/README.md). SNAPGLYPH_MAX_OPEN_PAGES
// overrides.
constexpr size_t OPEN_PAGES_PER_LOADING_PAGE = 8;
constexpr size_t MAX_DEFAULT_OPEN_PAGES = 36;
// New browsers started in one run after the first ones, before the engine
// gives up.
constexpr int MAX_RESTARTS = 16;

// MemAvailable of /proc/meminfo in bytes; 0 when unknown.
uint64_t availableMemory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  uint64_t kilobytes = 0;
  std::string unit;
  while (meminfo >> key >> kilobytes >> unit)
    if (key == "MemAvailable:") return kilobytes * 1024;
  return 0;
}

// An interrupted run still closes its browsers and removes the profiles.
gboolean onTerminatingSignal(gpointer signalNumber) {
  WebEngine::instance().shutdown();
  std::_Exit(128 + GPOINTER_TO_INT(signalNumber));
  return G_SOURCE_REMOVE;
}

void erase(std::vector<EnginePage*>& pages, EnginePage* page) {
  pages.erase(std::remove(pages.begin(), pages.end(), page), pages.end());
}

}  // namespace

size_t browserPoolSizeFor(unsigned cores, uint64_t availableMemory) {
  auto hasMemory = [availableMemory](uint64_t gib) {
    return availableMemory == 0 || availableMemory >= (gib << 30);
  };
  if (cores >= 12 && hasMemory(6)) return 3;
  if (cores >= 8 && hasMemory(4)) return 2;
  return 1;
}

size_t browserPoolSize() {
  return base::countFromEnvironment("SNAPGLYPH_BROWSERS",
                                    browserPoolSizeFor(usableCores(), availableMemory()), 8);
}

WebEngine& WebEngine::instance() {
  static WebEngine* engine = new WebEngine;  // lives until the process ends
  return *engine;
}

WebEngine::WebEngine() {
  // Browsers elsewhere take the place of the run's own: one slot each, and
  // each takes as many pages as one browser would.
  std::vector<std::string> remote = remoteBrowserAddresses();
  size_t browsers = remote.empty() ? browserPoolSize() : remote.size();
  size_t share = remote.empty() ? browsers : 1;
  size_t pages = remote.empty() ? std::max(DEFAULT_MAX_PAGES, PAGES_PER_BROWSER * browsers)
                                : DEFAULT_MAX_PAGES;
  size_t total = base::countFromEnvironment("SNAPGLYPH_MAX_PAGES", pages, 1024);
  maxPages_ = std::max<size_t>(1, (total + share - 1) / share);
  maxOpenPages_ = base::countFromEnvironment(
                      "SNAPGLYPH_MAX_OPEN_PAGES",
                      std::min(OPEN_PAGES_PER_LOADING_PAGE * total, MAX_DEFAULT_OPEN_PAGES), 8192) /
                  share;
  maxOpenPages_ = std::max(maxOpenPages_, maxPages_);
  // How long one page may take to open, load and settle before it counts as
  // failed; a capture of a page whose renderer is stuck never answers.
  pageBounds_.loadSeconds =
      base::positiveNumberFromEnvironment("SNAPGLYPH_PAGE_TIMEOUT").value_or(60);
  pageBounds_.captureSeconds = std::min(pageBounds_.loadSeconds, 20.0);
  std::vector<std::string> languages = userLanguageTags();
  environment_.acceptLanguage = acceptedLanguages(languages);
  environment_.locale = languages.front();
  environment_.darkColorScheme = preferredColorScheme() == ColorScheme::Dark;
  for (size_t i = 0; i < browsers; ++i) {
    slots_.push_back(std::make_unique<Slot>());
    if (!remote.empty()) slots_.back()->remoteAddress = remote[i];
  }
}

bool WebEngine::anyBrowserUsable() const {
  for (const auto& slot : slots_)
    if (slot->state != State::Stopped) return true;
  return false;
}

WebEngine::Slot* WebEngine::slotOf(EnginePage* page) {
  for (auto& slot : slots_)
    if (std::find(slot->open.begin(), slot->open.end(), page) != slot->open.end())
      return slot.get();
  return nullptr;
}

void WebEngine::enqueue(EnginePage* page, bool again) {
  if (again)
    queue_.push_front(page);
  else
    queue_.push_back(page);
  if (failed_) {
    failQueuedPages();
    return;
  }
  pump();
}

void WebEngine::loadFinished(EnginePage* page) {
  if (Slot* slot = slotOf(page)) {
    size_t before = slot->loading.size();
    erase(slot->loading, page);
    if (slot->loading.size() != before) pump();
  }
}

void WebEngine::waitsOnlyForIcon(EnginePage* page, bool only) {
  Slot* slot = slotOf(page);
  if (!slot) return;
  erase(slot->iconOnly, page);
  if (!only) return;
  slot->iconOnly.push_back(page);
  pump();
}

void WebEngine::release(EnginePage* page) {
  queue_.erase(std::remove(queue_.begin(), queue_.end(), page), queue_.end());
  if (Slot* slot = slotOf(page)) {
    erase(slot->open, page);
    erase(slot->loading, page);
    erase(slot->iconOnly, page);
    if (slot->browser) slot->browser->detach(page);
  }
  pump();
}

void WebEngine::pump() {
  if (failed_) return;
  // Pages go to the ready browser with the most room; browsers are started
  // as long as more pages wait than the running ones take.
  // Pages kept only for a late site icon count against a bound of their
  // own, as large as that of the others.
  auto countedOpen = [this](const Slot& slot) {
    return slot.open.size() - std::min(slot.iconOnly.size(), maxOpenPages_);
  };
  while (!queue_.empty()) {
    Slot* best = nullptr;
    for (auto& slot : slots_) {
      if (slot->state != State::Ready || slot->loading.size() >= maxPages_ ||
          countedOpen(*slot) >= maxOpenPages_)
        continue;
      if (!best || slot->loading.size() < best->loading.size()) best = slot.get();
    }
    if (!best) break;
    EnginePage* page = queue_.front();
    queue_.pop_front();
    best->open.push_back(page);
    best->loading.push_back(page);
    best->browser->attach(page);
    page->open(*best->browser);
  }
  if (queue_.empty()) return;
  size_t room = 0;  // pages the running and starting browsers take soon
  for (auto& slot : slots_)
    if (slot->state != State::Stopped)
      room += maxPages_ - std::min(maxPages_, slot->loading.size());
  // Browsers elsewhere cost no start of ours: all of them are asked at
  // once, so the pages spread over the machines from the first one on.
  bool remote = !slots_.front()->remoteAddress.empty();
  for (auto& slot : slots_) {
    if (queue_.size() <= room && !remote) break;
    if (slot->state != State::Stopped || slot->gaveUp) continue;
    startBrowser(*slot);
    room += maxPages_;
  }
}

void WebEngine::startBrowser(Slot& slot) {
  slot.state = State::Starting;
  static bool signalsInstalled = false;
  if (!signalsInstalled) {
    signalsInstalled = true;
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
      g_unix_signal_add(sig, onTerminatingSignal, GINT_TO_POINTER(sig));
  }
  Slot* s = &slot;
  slot.browser = std::make_unique<Browser>(
      Browser::Callbacks{[this, s] { onBrowserReady(*s); },
                         [this, s](const std::string& reason, bool atStart) {
                           onBrowserFailed(*s, reason, atStart);
                         },
                         [this](const std::string& text) { note(text); }},
      slot.remoteAddress);
  slot.browser->start(queue_.empty() || queue_.front()->scriptsEnabled());
}

void WebEngine::onBrowserReady(Slot& slot) {
  slot.state = State::Ready;
  everReady_ = true;
  pump();
}

void WebEngine::onBrowserFailed(Slot& slot, const std::string& reason, bool atStart) {
  bool othersRun = false;
  for (auto& other : slots_)
    if (other.get() != &slot && other->state != State::Stopped) othersRun = true;
  bool noneStarts = atStart && !everReady_ && !othersRun;
  // When none starts, every address that was tried is named, the one that
  // failed last first.
  std::string reasons = reason;
  if (noneStarts)
    for (auto& other : slots_)
      if (other.get() != &slot && !other->whyNot.empty()) reasons += "; " + other->whyNot;
  if (failureReporter_) failureReporter_(noneStarts, reasons, slot.browser->logTail());
  // Nothing may use the old browser any more: its pages, its icon fetches.
  std::vector<EnginePage*> lost = slot.open;
  slot.open.clear();
  slot.loading.clear();
  slot.iconOnly.clear();
  faviconCache_.abandonFetchesOf(static_cast<CommandChannel*>(slot.browser.get()));
  slot.browser.reset();
  slot.state = State::Stopped;
  if (noneStarts || restarts_ >= MAX_RESTARTS) {
    failed_ = true;
    failure_ = loadError(
        WEB_ERROR_BROWSER_UNAVAILABLE,
        everReady_ ? "The web browser quit and could not be started again (" + reasons + ")"
                   : "Cannot start the web browser (" + reasons + ")",
        "");
  } else if (!atStart) {
    note("the web browser quit (" + reason + "); starting a new one");
    ++restarts_;
  } else {
    slot.gaveUp = true;  // one that cannot start while others run is not tried again
    slot.whyNot = reason;
    note("a further web browser cannot start (" + reason + ")");
  }
  if (failed_) {
    for (EnginePage* page : lost) page->browserLost();
    failQueuedPages();
    return;
  }
  // Pages that try again only queue up meanwhile; then the pool refills.
  for (EnginePage* page : lost) page->browserLost();
  pump();
}

void WebEngine::failQueuedPages() {
  // From the main loop, like every other callback; pages destroyed meanwhile
  // have left the queue.
  deferCall([this] {
    while (failed_ && !queue_.empty()) {
      EnginePage* page = queue_.front();
      queue_.pop_front();
      page->engineFailed(failure_);
    }
  });
}

void WebEngine::shutdown() {
  std::vector<EnginePage*> pages(queue_.begin(), queue_.end());
  queue_.clear();
  for (auto& slot : slots_) {
    pages.insert(pages.end(), slot->open.begin(), slot->open.end());
    slot->open.clear();
    slot->loading.clear();
  }
  for (EnginePage* page : pages) page->engineShutDown();
  for (auto& slot : slots_) {
    if (slot->browser) {
      faviconCache_.abandonFetchesOf(static_cast<CommandChannel*>(slot->browser.get()));
      slot->browser->shutdown();
    }
    slot->browser.reset();
    slot->state = State::Stopped;
    slot->gaveUp = false;
    slot->whyNot.clear();
  }
  failed_ = false;
}

}  // namespace platform::chromium
