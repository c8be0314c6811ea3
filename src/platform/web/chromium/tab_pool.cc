#include "platform/web/chromium/tab_pool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/web/chromium/json_fields.h"

namespace platform::chromium {

namespace {
// How long making a tab blank may take before the tab is closed instead.
constexpr double RESET_SECONDS = 5;
// Tabs kept blank at most; more are closed. A blank tab still holds a
// renderer: 8 of them per browser put 100 pages of distinct sites at
// 762-780 MB, 4 at 688-722 MB, as fast.
constexpr size_t MOST_IDLE_TABS = 4;
// What a page may have stored for its origin.
constexpr const char* STORAGE_TYPES =
    "cookies,local_storage,indexeddb,cache_storage,service_workers,file_systems,websql";
}  // namespace

// One tab on its way to blank. It receives the tab's events meanwhile.
class TabPool::Reset : public BrowserClient {
 public:
  Reset(TabPool& pool, const Tab& tab) : pool_(pool), tab_(tab) {}
  const Tab& tab() const { return tab_; }

  void start(const std::string& origin) {
    SessionHost& browser = pool_.browser_;
    browser.registerSession(tab_.sessionId, this);
    timer_ = Timer(RESET_SECONDS, life_.guard([this] { pool_.finishReset(this, false); }));
    clearStorageOfOrigin(browser, tab_.sessionId, origin);
    browser.send("Page.navigate", {{"url", "about:blank"}}, tab_.sessionId,
                 life_.guard([this](const Json& result, const Json* error) {
                   if (error || !textField(result, "errorText").empty()) {
                     pool_.finishReset(this, false);
                     return;
                   }
                   navigated_ = true;
                   checkBlank();
                 }));
  }

  void handleEvent(const std::string& method, const Json& params,
                   const std::string& sessionId) override {
    if (method == "Page.frameStoppedLoading" && textField(params, "frameId") == tab_.targetId) {
      stopped_ = true;
      checkBlank();
    } else if (method == "Page.javascriptDialogOpening") {
      // A page that asks before it is left is left.
      pool_.browser_.send("Page.handleJavaScriptDialog", {{"accept", true}}, sessionId);
    } else if (method == "Inspector.targetCrashed") {
      pool_.finishReset(this, false);
    }
  }
  bool ownsFrame(const std::string&) const override { return false; }
  // Nothing of this reset runs any more.
  void cancel() {
    life_.renew();
    timer_.cancel();
  }
  void handleAuthRequired(const std::string& requestId, const std::string&) override {
    pool_.browser_.cancelAuth(requestId);
  }

 private:
  void checkBlank() {
    if (!navigated_ || !stopped_ || historyAsked_) return;
    historyAsked_ = true;
    pool_.browser_.send("Page.resetNavigationHistory", Json::object(), tab_.sessionId,
                        life_.guard([this](const Json&, const Json* error) {
                          pool_.finishReset(this, error == nullptr);
                        }));
  }

  TabPool& pool_;
  Tab tab_;
  bool navigated_ = false, stopped_ = false, historyAsked_ = false;
  Timer timer_;
  Lifeline life_;
};

void clearStorageOfOrigin(SessionHost& browser, const std::string& sessionId,
                          const std::string& origin) {
  if (origin.rfind("http://", 0) != 0 && origin.rfind("https://", 0) != 0) return;
  // Sent in a tab's session it clears the storage of the run's private
  // context, the tab's session storage included.
  browser.send("Storage.clearDataForOrigin", {{"origin", origin}, {"storageTypes", STORAGE_TYPES}},
               sessionId);
}

bool tabsAreKept() {
  static const bool kept = [] {
    const char* text = std::getenv("SNAPGLYPH_REUSE_TABS");
    return !text || std::strcmp(text, "0") != 0;
  }();
  return kept;
}

TabPool::TabPool(SessionHost& browser) : browser_(browser) {}

TabPool::~TabPool() {
  clear();
}

void TabPool::take(Taker then) {
  if (!idle_.empty()) {
    Tab tab = idle_.back();
    idle_.pop_back();
    if (!then(tab)) idle_.push_back(tab);
  } else if (waiting_.size() < resetting_.size()) {
    waiting_.push_back(std::move(then));
  } else {
    then(std::nullopt);
  }
}

void TabPool::giveBack(const Tab& tab, const std::string& origin) {
  if (!tabsAreKept() || tab.pages >= MOST_PAGES_PER_TAB) {
    clearStorageOfOrigin(browser_, tab.sessionId, origin);
    browser_.unregisterSession(tab.sessionId);
    browser_.send("Target.closeTarget", {{"targetId", tab.targetId}});
    return;
  }
  resetting_.push_back(std::make_unique<Reset>(*this, tab));
  resetting_.back()->start(origin);
}

void TabPool::finishReset(Reset* reset, bool blank) {
  auto it = std::find_if(resetting_.begin(), resetting_.end(),
                         [reset](const auto& r) { return r.get() == reset; });
  if (it == resetting_.end()) return;
  Tab tab = reset->tab();
  browser_.unregisterSession(tab.sessionId);
  retire(std::move(*it));
  resetting_.erase(it);
  if (!blank) {
    browser_.send("Target.closeTarget", {{"targetId", tab.targetId}});
    if (!waiting_.empty()) {
      Taker waiter = std::move(waiting_.front());
      waiting_.pop_front();
      waiter(std::nullopt);
    }
    return;
  }
  while (!waiting_.empty()) {
    Taker waiter = std::move(waiting_.front());
    waiting_.pop_front();
    if (waiter(tab)) return;
  }
  if (idle_.size() < MOST_IDLE_TABS)
    idle_.push_back(tab);
  else
    browser_.send("Target.closeTarget", {{"targetId", tab.targetId}});
}

void TabPool::retire(std::unique_ptr<Reset> reset) {
  // The reset may be running one of its own callbacks: it goes once that
  // has returned, and nothing of it runs meanwhile.
  reset->cancel();
  std::shared_ptr<Reset> done(std::move(reset));
  deferCall([done] {});
}

void TabPool::clear() {
  idle_.clear();
  waiting_.clear();
  for (auto& reset : resetting_) retire(std::move(reset));
  resetting_.clear();
}

}  // namespace platform::chromium
