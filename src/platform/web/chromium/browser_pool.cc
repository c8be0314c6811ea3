#include "platform/web/chromium/browser_pool.h"

#include <glib-unix.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include "platform/desktop/color_scheme.h"
#include "platform/system/run_loop.h"
#include "platform/system/user_languages.h"
#include "platform/web/chromium/net_errors.h"

namespace platform::chromium {

namespace {

// Pages loading at once, over all browsers of the run's own pool: eight, or
// four a browser where there are more than two (bench/journal.md, "1000
// distinct hosts with three browsers"). The run's settings may name another.
constexpr size_t DEFAULT_MAX_PAGES = 8;
constexpr size_t PAGES_PER_BROWSER = 4;
// Pages open at once (loading, or loaded and waiting for a delay or a
// capture): eight per page allowed to load, at most MAX_DEFAULT_OPEN_PAGES;
// as many again may stay open only for a site icon on its way (in their
// grace before the capture, or after it: bench/journal.md, "Slow site
// icons"). Pages that wait for a -d delay stay open that long; a low bound
// serialises such runs by batches, a high one costs about 25 MB per open
// page (bench/journal.md, "`-d 3` within a gigabyte"). The run's settings
// may name another.
constexpr size_t OPEN_PAGES_PER_LOADING_PAGE = 8;
constexpr size_t MAX_DEFAULT_OPEN_PAGES = 36;
// How often the loading bound looks at the cores while pages wait: a look
// spans a few pages' loads.
constexpr double CORE_LOOK_SECONDS = 0.5;
// Sessions a run opens at one browser service when it may open as many as
// the service takes.
constexpr size_t MOST_SESSIONS_PER_ADDRESS = 16;

// An interrupted run still closes its browsers and removes the profiles.
gboolean onTerminatingSignal(gpointer data) {
  auto* target = static_cast<BrowserPool::SignalTarget*>(data);
  target->pool->shutdown();
  std::_Exit(128 + target->signal);
  return G_SOURCE_REMOVE;
}

void erase(std::vector<EnginePage*>& pages, EnginePage* page) {
  pages.erase(std::remove(pages.begin(), pages.end(), page), pages.end());
}

}  // namespace

PoolBounds poolBoundsFor(const WebEngineSettings& settings) {
  // Browsers elsewhere take the place of the run's own: one slot each, and
  // each takes as many pages as one browser would. The run's own share the
  // bounds; there are never more of them than pages may load at once.
  const std::vector<std::string>& remote = settings.remoteAddresses;
  size_t pages = settings.maxPages.value_or(
      remote.empty() ? std::max(DEFAULT_MAX_PAGES, PAGES_PER_BROWSER * settings.browsers)
                     : DEFAULT_MAX_PAGES);
  size_t open = settings.maxOpenPages.value_or(
      std::min(OPEN_PAGES_PER_LOADING_PAGE * pages, MAX_DEFAULT_OPEN_PAGES));
  // A page that loads is open: fewer open pages allow as few loading.
  pages = std::max<size_t>(1, std::min(pages, open));
  open = std::max(open, pages);
  PoolBounds bounds;
  bounds.browsers = remote.empty() ? std::max<size_t>(1, std::min(settings.browsers, pages))
                                   : remote.size() * settings.sessionsPerAddress.value_or(1);
  size_t share = remote.empty() ? bounds.browsers : 1;
  bounds.pagesPerBrowser = (pages + share - 1) / share;
  bounds.openPagesPerBrowser = std::max(bounds.pagesPerBrowser, (open + share - 1) / share);
  bounds.pages = remote.empty() ? pages : pages * bounds.browsers;
  bounds.openPages = remote.empty() ? open : open * bounds.browsers;
  // A bound the user set holds as set, and a browser elsewhere has cores
  // this machine cannot look at.
  bool adapts = remote.empty() && !settings.maxPages && settings.cores > 0;
  bounds.leastPages =
      adapts ? std::max<size_t>(1, std::min<size_t>(pages, settings.cores)) : bounds.pages;
  return bounds;
}

BrowserPool::BrowserPool(const WebEngineSettings& settings)
    : browserOptions_{"",
                      settings.chromePath,
                      settings.browserFlags,
                      {settings.extraCertificates, settings.browserQueueSeconds},
                      settings.allowFileURLs},
      darkColorScheme_(settings.darkColorScheme),
      policy_{settings.allowFileURLs, settings.hideConsentDialogs} {
  PoolBounds bounds = poolBoundsFor(settings);
  maxPages_ = bounds.pagesPerBrowser;
  maxOpenPages_ = bounds.openPagesPerBrowser;
  poolPages_ = bounds.pages;
  poolOpenPages_ = bounds.openPages;
  ownBrowsers_ = bounds.browsers;
  loadingBound_ = LoadingBound(bounds.leastPages, bounds.pages);
  if (loadingBound_.adapts()) setLoadingBound(loadingBound_.current());
  const std::vector<std::string>& remote = settings.remoteAddresses;
  // How long one page may take to open, load and settle before it counts as
  // failed; a capture of a page whose renderer is stuck never answers.
  pageBounds_.loadSeconds = settings.pageTimeoutSeconds;
  pageBounds_.captureSeconds = std::min(pageBounds_.loadSeconds, 20.0);
  std::vector<std::string> languages =
      settings.languages.empty() ? std::vector<std::string>{"en-US"} : settings.languages;
  environment_.acceptLanguage = acceptedLanguages(languages);
  environment_.locale = languages.front();
  // The sessions at one address take turns with the others'.
  for (size_t i = 0; i < bounds.browsers; ++i) {
    slots_.push_back(std::make_unique<Slot>());
    if (!remote.empty()) slots_.back()->remoteAddress = remote[i % remote.size()];
  }
  growSessions_ = !remote.empty() && !settings.sessionsPerAddress;
}

BrowserPool::~BrowserPool() {
  shutdown();
  for (unsigned source : signalSources_) g_source_remove(source);
}

size_t BrowserPool::countedOpen(const Slot& slot) const {
  // Pages kept only for a late site icon count against a bound of their
  // own, as large as that of the others.
  return slot.open.size() - std::min(slot.iconOnly.size(), maxOpenPages_);
}

BrowserPool::Slot* BrowserPool::slotOf(EnginePage* page) {
  for (auto& slot : slots_)
    if (std::find(slot->open.begin(), slot->open.end(), page) != slot->open.end())
      return slot.get();
  return nullptr;
}

void BrowserPool::enqueue(EnginePage* page, bool again) {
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

void BrowserPool::loadFinished(EnginePage* page) {
  if (Slot* slot = slotOf(page)) {
    slot->loadedPages = true;
    size_t before = slot->loading.size();
    erase(slot->loading, page);
    if (slot->loading.size() != before) pump();
  }
}

void BrowserPool::waitsOnlyForIcon(EnginePage* page, bool only) {
  Slot* slot = slotOf(page);
  if (!slot) return;
  erase(slot->iconOnly, page);
  if (!only) return;
  slot->iconOnly.push_back(page);
  pump();
}

void BrowserPool::release(EnginePage* page) {
  queue_.erase(std::remove(queue_.begin(), queue_.end(), page), queue_.end());
  if (Slot* slot = slotOf(page)) {
    erase(slot->open, page);
    erase(slot->loading, page);
    erase(slot->iconOnly, page);
    if (slot->browser) slot->browser->detach(page);
  }
  pump();
}

void BrowserPool::pump() {
  if (failed_) return;
  // Pages go to the ready browser with the most room, within the pool's
  // bounds; browsers are started as long as more pages wait than the
  // running ones take.
  size_t loading = 0, open = 0;
  for (auto& slot : slots_) {
    loading += slot->loading.size();
    open += countedOpen(*slot);
  }
  while (!queue_.empty() && loading < poolPages_ && open < poolOpenPages_) {
    Slot* best = nullptr;
    for (auto& slot : slots_) {
      if (slot->state != State::Ready || slot->gaveUp || slot->loading.size() >= maxPages_ ||
          countedOpen(*slot) >= maxOpenPages_)
        continue;
      if (!best || slot->loading.size() < best->loading.size()) best = slot.get();
    }
    if (!best) break;
    auto next = nextPageFor(*best);
    EnginePage* page = *next;
    queue_.erase(next);
    best->open.push_back(page);
    best->loading.push_back(page);
    ++loading;
    ++open;
    best->browser->attach(page);
    page->open(*best->browser);
  }
  for (auto& slot : slots_)
    if (slot->browser) slot->browser->siteWindows()->closeUnwanted();
  if (queue_.empty()) return;
  if (loading >= poolPages_) pagesHeldBack_ = true;
  watchCores();
  if (growSessions_) openFurtherSessions();
  size_t room = 0;  // pages the running and starting browsers take soon
  for (auto& slot : slots_)
    if (slot->state != State::Stopped)
      room += maxPages_ - std::min(maxPages_, slot->loading.size());
  // Browsers elsewhere cost no start of ours: all of them are asked at
  // once, so the pages spread over the machines from the first one on.
  bool remote = !slots_.front()->remoteAddress.empty();
  for (auto& slot : slots_) {
    if ((queue_.size() <= room || loading + room >= poolPages_) && !remote) break;
    if (slot->state != State::Stopped || slot->gaveUp) continue;
    startBrowser(*slot);
    room += maxPages_;
  }
}

void BrowserPool::setLoadingBound(size_t pages) {
  poolPages_ = pages;
  maxPages_ = (pages + ownBrowsers_ - 1) / ownBrowsers_;
}

void BrowserPool::watchCores() {
  if (!loadingBound_.adapts() || coreLook_.pending()) return;
  // Each spell of waiting pages is measured from its own start.
  if (!coreMeter_) coreMeter_.emplace();
  coreLook_ = Timer(CORE_LOOK_SECONDS, [this] { lookAtCores(); });
}

void BrowserPool::lookAtCores() {
  if (std::optional<double> idle = coreMeter_->idleShareSinceLastLook())
    loadingBound_.observe(*idle, pagesHeldBack_);
  pagesHeldBack_ = false;
  setLoadingBound(loadingBound_.current());
  if (queue_.empty()) {
    coreMeter_.reset();
    return;
  }
  pump();
}

std::deque<EnginePage*>::iterator BrowserPool::nextPageFor(Slot& slot) {
  // A page of a site the browser keeps a window for goes first: it loads
  // in that window, without a renderer of its own to start.
  SiteWindows& windows = *slot.browser->siteWindows();
  for (auto it = queue_.begin(); it != queue_.end(); ++it)
    if (const auto& site = (*it)->sharingSite(); site && windows.hasWindowFor(*site)) return it;
  return queue_.begin();
}

bool BrowserPool::waits(const std::string& site) const {
  return std::any_of(queue_.begin(), queue_.end(),
                     [&](const EnginePage* page) { return page->sharingSite() == site; });
}

void BrowserPool::openFurtherSessions() {
  // At a browser service every session is a browser of its own: while pages
  // wait that the sessions there have no room for, one more is opened (one
  // at a time), until the service refuses one (it is full) or there are
  // MOST_SESSIONS_PER_ADDRESS. A browser's own address (a bare browser on
  // its DevTools port) keeps its one session: more would load more pages
  // into the same browser.
  std::vector<std::string> addresses;
  for (auto& slot : slots_)
    if (std::find(addresses.begin(), addresses.end(), slot->remoteAddress) == addresses.end())
      addresses.push_back(slot->remoteAddress);
  for (const std::string& address : addresses) {
    size_t sessions = 0;
    bool service = false, noRoom = true;
    for (auto& slot : slots_) {
      if (slot->remoteAddress != address) continue;
      ++sessions;
      if (slot->gaveUp || slot->state != State::Ready) {
        noRoom = false;  // full, or one is on its way
        continue;
      }
      service = service || slot->browser->capabilities().sessionIsABrowser;
      if (slot->loading.size() < maxPages_ && countedOpen(*slot) < maxOpenPages_) noRoom = false;
    }
    if (!service || !noRoom || sessions >= MOST_SESSIONS_PER_ADDRESS) continue;
    slots_.push_back(std::make_unique<Slot>());
    slots_.back()->remoteAddress = address;
    slots_.back()->further = true;
    poolPages_ += maxPages_;
    poolOpenPages_ += maxOpenPages_;
    startBrowser(*slots_.back());
  }
}

void BrowserPool::installSignalHandlers() {
  // Only once a browser starts: a run that waits for its folder, or that
  // loads nothing, ends at once on a signal, as any program does.
  if (!signalSources_.empty()) return;
  signalTargets_ = {SignalTarget{this, SIGINT}, SignalTarget{this, SIGTERM},
                    SignalTarget{this, SIGHUP}};
  for (SignalTarget& target : signalTargets_)
    signalSources_.push_back(g_unix_signal_add(target.signal, onTerminatingSignal, &target));
}

void BrowserPool::startBrowser(Slot& slot) {
  slot.state = State::Starting;
  slot.loadedPages = false;
  installSignalHandlers();
  if (!colorSchemeAsked_) {
    colorSchemeAsked_ = true;
    // The desktop is asked only when the setting does not say.
    environment_.darkColorScheme =
        darkColorScheme_ ? *darkColorScheme_ : preferredColorScheme() == ColorScheme::Dark;
  }
  Slot* s = &slot;
  BrowserOptions options = browserOptions_;
  options.remoteAddress = slot.remoteAddress;
  // A further session the service is too full for ends the growth there at
  // once, rather than being asked again.
  if (slot.further) options.endpoint.busyRetries = 0;
  slot.browser = std::make_unique<Browser>(
      Browser::Callbacks{[this, s] { onBrowserReady(*s); },
                         [this, s](const std::string& reason, bool atStart) {
                           onBrowserFailed(*s, reason, atStart);
                         },
                         [this](const std::string& text) { note(text); }},
      options);
  // A window of a site is kept for the site's pages still waiting.
  slot.browser->siteWindows()->setWanted([this](const std::string& site) { return waits(site); });
  slot.browser->start(queue_.empty() || queue_.front()->scriptsEnabled());
}

void BrowserPool::onBrowserReady(Slot& slot) {
  slot.state = State::Ready;
  slot.everReady = true;
  everReady_ = true;
  pump();
}

void BrowserPool::onBrowserFailed(Slot& slot, const std::string& reason, bool atStart) {
  LostBrowser lostBrowser{slot.remoteAddress, atStart,      slot.loadedPages,
                          slot.gaveUp,        slot.further, slot.everReady};
  std::vector<OtherBrowser> others;
  for (auto& other : slots_)
    if (other.get() != &slot)
      others.push_back(
          {other->remoteAddress, other->state != State::Stopped, other->gaveUp, other->whyNot});
  LossVerdict verdict = supervisor_.judge(lostBrowser, reason, others, everReady_);
  if (failureReporter_)
    failureReporter_(verdict.noneStarts, verdict.reasons, slot.browser->logTail());
  // Nothing may use the old browser any more: its pages, its icon fetches.
  std::vector<EnginePage*> lost = slot.open;
  slot.open.clear();
  slot.loading.clear();
  slot.iconOnly.clear();
  faviconCache_.abandonFetchesOf(slot.browser.get());
  slot.browser.reset();
  slot.state = State::Stopped;
  switch (verdict.then) {
    case LossVerdict::Then::FailRun:
      failed_ = true;
      failure_ = loadError(WEB_ERROR_BROWSER_UNAVAILABLE, verdict.failure, "");
      break;
    case LossVerdict::Then::GiveUpAddress:
      for (auto& other : slots_)
        if (other->remoteAddress == slot.remoteAddress) {
          other->gaveUp = true;
          other->whyNot = reason;
        }
      break;
    case LossVerdict::Then::GiveUp:
      slot.gaveUp = true;  // not tried again
      slot.whyNot = reason;
      break;
    case LossVerdict::Then::Retire:
    case LossVerdict::Then::Restart:
      break;
  }
  if (!verdict.note.empty()) note(verdict.note);
  bool routine = verdict.routine;
  for (EnginePage* page : lost) page->browserLost(routine, reason);
  if (failed_) {
    failQueuedPages();
    return;
  }
  // Pages that try again only queue up meanwhile; then the pool refills.
  pump();
}

void BrowserPool::failQueuedPages() {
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

void BrowserPool::shutdown() {
  coreLook_.cancel();
  coreMeter_.reset();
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
      faviconCache_.abandonFetchesOf(slot->browser.get());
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
