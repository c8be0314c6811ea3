// One page of the web engine against scripted browser answers: how it opens,
// when it counts as loaded, what its delegate hears, and what a lost
// browser, a replaced navigation, a late capture, the deadline, a dialog and
// a credentials request do to it.
#include "platform/web/chromium/page.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "base/base64.h"
#include "platform/image/png_encoder.h"
#include "platform/system/run_loop.h"
#include "platform/web/chromium/consent_dialogs.h"
#include "platform/web/chromium/net_errors.h"
#include "platform/web/chromium/site_windows.h"
#include "platform/web/web_view.h"
#include "support/eventually.h"
#include "support/scripted_host.h"
#include "support/test_server.h"

using platform::WebFrame;
using platform::WebView;
using platform::chromium::EnginePage;
using platform::chromium::FaviconCache;
using platform::chromium::Json;
using platform::chromium::PageBounds;

namespace {

// The engine's side, as the test plays it: pages that ask for a slot wait
// in queued until the test opens them.
class ScriptedScheduler : public platform::chromium::PageScheduler {
 public:
  void enqueue(EnginePage* page, bool again) override {
    if (again)
      queued.push_front(page);
    else
      queued.push_back(page);
  }
  void loadFinished(EnginePage*) override { ++loadsFinished; }
  void waitsOnlyForIcon(EnginePage*, bool only) override { onlyIcon = only; }
  void release(EnginePage*) override { ++released; }
  FaviconCache& faviconCache() override { return cache; }
  PageBounds pageBounds() const override { return bounds; }
  const platform::chromium::PageEnvironment& pageEnvironment() const override {
    return environment;
  }
  const platform::chromium::PagePolicy& pagePolicy() const override { return policy; }

  std::deque<EnginePage*> queued;
  int loadsFinished = 0, released = 0;
  bool onlyIcon = false;  // as last told
  FaviconCache cache;
  PageBounds bounds{60, 20};
  platform::chromium::PageEnvironment environment{"de-DE,de,en", "de-DE", true};
  platform::chromium::PagePolicy policy;
};

// What the view's delegate heard, one line a callback.
class RecordingDelegate : public platform::WebViewDelegate {
 public:
  void webViewDidFinishLoadForFrame(WebView&, const WebFrame& frame) override {
    heard.push_back(frame.isMainFrame ? "finish" : "finish frame " + frame.frameId);
  }
  void webViewDidFailProvisionalLoad(WebView&, const base::ErrorValue& error,
                                     const WebFrame&) override {
    heard.push_back("fail provisional " + std::to_string(error.code));
  }
  void webViewDidFailLoad(WebView&, const base::ErrorValue& error, const WebFrame&) override {
    heard.push_back("fail " + std::to_string(error.code));
  }
  void webViewDidReceiveIcon(WebView&, const platform::Image&, const WebFrame&) override {
    heard.push_back("icon");
  }
  void webViewDidReceiveAuthenticationChallenge(WebView&, const std::string&,
                                                platform::AuthenticationChallenge& c) override {
    heard.push_back("credentials for " + c.url());
  }
  void webViewDidClose(WebView&) override { heard.push_back("closed"); }

  std::vector<std::string> heard;
};

struct Capture {
  bool done = false;
  std::optional<platform::Image> image;
  base::ErrorValue error;
};

// A page of one view, its browser and its tabs.
struct PageUnderTest {
  explicit PageUnderTest(bool wantsIcon = false)
      : viewOwner(std::make_unique<WebView>(scheduler)), view(*viewOwner) {
    view.setFrameLoadDelegate(&delegate);
    view.setResourceLoadDelegate(&delegate);
    view.setWantsIcon(wantsIcon);
    view.setCapturePixels(320);
  }
  // The view goes first, and with it the page's timers.
  ~PageUnderTest() {
    viewOwner.reset();
    while (platform::runMainLoopSlice(0.01)) {
    }
  }

  // Asks for the URL and opens the page in host, in a new tab T<n> with
  // session S<n>, up to its navigation.
  void openIn(ScriptedHost& host, int n) {
    ASSERT_FALSE(scheduler.queued.empty());
    EnginePage* page = scheduler.queued.front();
    scheduler.queued.pop_front();
    page->open(host);
    std::string context = "C" + std::to_string(n);
    host.answer("Target.createBrowserContext", {{"browserContextId", context}});
    Json create = host.answer("Target.createTarget", {{"targetId", "T" + std::to_string(n)}});
    EXPECT_EQ(create["browserContextId"], context);
    EXPECT_EQ(host.answer("Browser.setDownloadBehavior")["browserContextId"], context);
    host.answer("Target.attachToTarget", {{"sessionId", "S" + std::to_string(n)}});
    host.answer("Runtime.runIfWaitingForDebugger");
    ASSERT_TRUE(host.wasSent("Page.navigate"));
  }
  // The main frame T<n> loads a document of origin and stops.
  static void loadDocument(ScriptedHost& host, int n, const std::string& origin = "http://a.test") {
    std::string frame = "T" + std::to_string(n), session = "S" + std::to_string(n);
    host.event(session, "Page.frameStartedLoading", {{"frameId", frame}});
    host.event(session, "Page.frameNavigated",
               {{"frame", {{"id", frame}, {"securityOrigin", origin}}}});
    host.event(session, "Page.frameStoppedLoading", {{"frameId", frame}});
  }
  void startCapture() {
    view.cacheDisplayInRect({0, 0, 700, 700}, [this](std::optional<platform::Image> image,
                                                     const base::ErrorValue& error) {
      capture.done = true;
      capture.image = std::move(image);
      capture.error = error;
    });
  }
  // Answers the capture's commands (the consent dialogs hidden, the view's
  // place, the screenshot); the image arrives from the main loop.
  void answerCapture(ScriptedHost& host, double scrolledTo = 0, const std::string* png = nullptr) {
    Json hidden = host.answer("Runtime.evaluate", {{"result", {{"type", "number"}, {"value", 0}}}});
    EXPECT_EQ(hidden["expression"], platform::chromium::CONSENT_DIALOGS_SCRIPT);
    host.answer("Page.getLayoutMetrics",
                {{"cssVisualViewport", {{"pageX", 0}, {"pageY", scrolledTo}}}});
    const std::string& image = png ? *png : redAndBlue;
    Json shot = host.answer("Page.captureScreenshot",
                            {{"data", *base64Encoding(ByteBuffer(image.begin(), image.end()))}});
    EXPECT_EQ(shot["clip"]["y"], scrolledTo);
    EXPECT_DOUBLE_EQ(shot["clip"]["scale"].get<double>(), 320.0 / 700);
  }
  bool waitFor(const std::function<bool()>& holds) {
    return eventually([&] {
      platform::runMainLoopSlice(0.01);
      return holds();
    });
  }
  platform::chromium::Page& page() { return view.page(); }

  ScriptedScheduler scheduler;
  ScriptedHost host;
  RecordingDelegate delegate;
  std::unique_ptr<WebView> viewOwner;
  WebView& view;
  Capture capture;
  std::string red = solidPng(320, 320, 255, 0, 0);
  std::string redAndBlue = [] {
    auto image = platform::Image::create(320, 320);
    image->fill({255, 0, 0, 255});
    auto blue = platform::Image::create(320, 160);
    blue->fill({0, 0, 255, 255});
    image->drawImage(*blue, {0, 0, 320, 160}, platform::CompositingOperation::Copy, 1);
    return *platform::encodePng(*image);
  }();
};

using Heard = std::vector<std::string>;

}  // namespace

TEST(Page, OpensInAContextOfItsOwnLoadsAndDisposesOfItOnceCaptured) {
  PageUnderTest t;
  t.view.setMainFrameURL("http://a.test/");
  EXPECT_TRUE(t.view.isLoading());
  t.openIn(t.host, 1);
  EXPECT_EQ(t.host.answer("Page.navigate")["url"], "http://a.test/");
  EXPECT_EQ(t.host.sessions.at("S1"), &t.page());
  EXPECT_TRUE(t.view.isLoading());

  // A frame of the page finishing is told; the page finishes when every
  // frame has stopped.
  t.host.event("S1", "Page.frameStartedLoading", {{"frameId", "T1"}});
  t.host.event("S1", "Page.frameStartedLoading", {{"frameId", "F2"}});
  t.host.event("S1", "Page.frameStartedLoading", {{"frameId", "F3"}});
  t.host.event("S1", "Page.frameStoppedLoading", {{"frameId", "F2"}});
  t.host.event("S1", "Page.frameNavigated",
               {{"frame", {{"id", "T1"}, {"securityOrigin", "http://a.test"}}}});
  t.host.event("S1", "Page.frameStoppedLoading", {{"frameId", "T1"}});
  EXPECT_EQ(t.delegate.heard, Heard{"finish frame F2"});
  EXPECT_TRUE(t.view.isLoading());
  t.host.event("S1", "Page.frameStoppedLoading", {{"frameId", "F3"}});
  EXPECT_EQ(t.delegate.heard, (Heard{"finish frame F2", "finish"}));
  EXPECT_FALSE(t.view.isLoading());
  EXPECT_EQ(t.scheduler.loadsFinished, 1);

  // Once captured, its owner lets it go: its context goes, and the tab
  // and everything the page left with it.
  t.view.setPageNeed(platform::PageNeed::Nothing);
  t.startCapture();
  t.answerCapture(t.host);
  ASSERT_TRUE(t.waitFor([&] { return t.capture.done; }));
  ASSERT_TRUE(t.capture.image);
  EXPECT_EQ(t.capture.image->width(), 320);
  EXPECT_EQ(t.delegate.heard.back(), "closed");
  EXPECT_EQ(t.scheduler.released, 1);
  EXPECT_EQ(t.host.answer("Target.disposeBrowserContext")["browserContextId"], "C1");
  EXPECT_FALSE(t.host.wasSent("Target.disposeBrowserContext"));  // once
}

TEST(Page, AContextMadeForAPageThatHasClosedMeanwhileIsDisposedOf) {
  PageUnderTest t;
  t.view.setMainFrameURL("http://a.test/");
  EnginePage* page = t.scheduler.queued.front();
  t.scheduler.queued.pop_front();
  page->open(t.host);
  page->engineFailed({"net", -1100, "no browser", {}});  // closes before the answer
  EXPECT_EQ(t.delegate.heard, (Heard{"closed", "fail provisional -1100"}));
  t.host.answer("Target.createBrowserContext", {{"browserContextId", "C9"}});
  EXPECT_FALSE(t.host.wasSent("Target.createTarget"));
  EXPECT_EQ(t.host.answer("Target.disposeBrowserContext")["browserContextId"], "C9");
}

TEST(Page, ABrowserLostMidLoadIsReplacedOnceAndItsAnswersAreVoid) {
  PageUnderTest t;
  ScriptedHost second;
  t.view.setMainFrameURL("http://a.test/");
  t.openIn(t.host, 1);
  t.host.event("S1", "Page.frameStartedLoading", {{"frameId", "T1"}});
  t.startCapture();

  t.page().browserLost(false, "gone");
  ASSERT_EQ(t.scheduler.queued.size(), 1u);  // asks for a slot again, at the front
  EXPECT_TRUE(t.view.isLoading());
  EXPECT_TRUE(t.delegate.heard.empty());
  // What the old browser still answers changes nothing.
  t.host.answer("Page.navigate", {{"errorText", "net::ERR_CONNECTION_REFUSED"}});
  EXPECT_TRUE(t.delegate.heard.empty());

  // The new browser loads it; the capture asked meanwhile is served there.
  t.openIn(second, 7);
  PageUnderTest::loadDocument(second, 7);
  EXPECT_EQ(t.delegate.heard, Heard{"finish"});
  t.answerCapture(second, 40);
  ASSERT_TRUE(t.waitFor([&] { return t.capture.done; }));
  EXPECT_TRUE(t.capture.image);

  // A second loss is the end of it.
  t.page().browserLost(false, "gone");
  EXPECT_TRUE(t.scheduler.queued.empty());
  // The page closes, then tells why.
  EXPECT_EQ(t.delegate.heard,
            (Heard{"finish", "closed",
                   "fail " + std::to_string(platform::chromium::WEB_ERROR_BROWSER_QUIT_TWICE)}));
}

// A browser that had loaded pages and ended (a service's session that ran
// its time) is routine: the page tries again as often, and only losses of
// browsers that loaded nothing use up its one more try.
TEST(Page, RoutineLossesOfTheBrowserDoNotUseUpThePagesTry) {
  PageUnderTest t;
  t.view.setMainFrameURL("http://a.test/");
  t.openIn(t.host, 1);
  for (int i = 0; i < 3; ++i) {
    t.page().browserLost(true, "gone");
    ASSERT_EQ(t.scheduler.queued.size(), 1u) << i;
    t.scheduler.queued.clear();
  }
  t.page().browserLost(false, "gone");
  ASSERT_EQ(t.scheduler.queued.size(), 1u);
  t.scheduler.queued.clear();
  t.page().browserLost(true, "gone");
  ASSERT_EQ(t.scheduler.queued.size(), 1u);
  t.scheduler.queued.clear();
  t.page().browserLost(false, "gone");
  EXPECT_TRUE(t.scheduler.queued.empty());
  EXPECT_EQ(
      t.delegate.heard,
      (Heard{"closed", "fail provisional " +
                           std::to_string(platform::chromium::WEB_ERROR_BROWSER_QUIT_TWICE)}));
}

TEST(Page, ANavigationReplacedMidLoadIsCancelledNotFailed) {
  const int cancelled = platform::WEB_LOAD_CANCELLED;
  struct Case {
    const char* name;
    std::function<void(ScriptedHost&)> replace;
  };
  const Case cases[] = {
      {"told by the navigation's answer",
       [](ScriptedHost& h) {
         h.answer("Page.navigate", {{"errorText", "net::ERR_ABORTED"}});
       }},
      {"told by the document request",
       [](ScriptedHost& h) {
         h.event("S1", "Network.requestWillBeSent",
                 {{"requestId", "R1"},
                  {"type", "Document"},
                  {"frameId", "T1"},
                  {"request", {{"url", "http://a.test/"}}}});
         h.event("S1", "Network.loadingFailed",
                 {{"requestId", "R1"}, {"errorText", "net::ERR_ABORTED"}, {"canceled", true}});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageUnderTest t;
    t.view.setMainFrameURL("http://a.test/");
    t.openIn(t.host, 1);
    t.host.event("S1", "Page.frameStartedLoading", {{"frameId", "T1"}});
    c.replace(t.host);
    EXPECT_EQ(t.delegate.heard, Heard{"fail provisional " + std::to_string(cancelled)});
    EXPECT_TRUE(t.view.isLoading());
    // The navigation that replaced it decides.
    t.host.event("S1", "Page.frameNavigated",
                 {{"frame", {{"id", "T1"}, {"securityOrigin", "http://a.test"}}}});
    t.host.event("S1", "Page.frameStoppedLoading", {{"frameId", "T1"}});
    EXPECT_EQ(t.delegate.heard.back(), "finish");
  }
  // A load the browser stops before anything is shown, nothing replacing it.
  auto stopWithNothingShown = [&](PageUnderTest& t) {
    t.view.setMainFrameURL("http://a.test/");
    t.openIn(t.host, 1);
    t.host.event("S1", "Page.frameStartedLoading", {{"frameId", "T1"}});
    cases[1].replace(t.host);
    t.host.event("S1", "Page.frameStoppedLoading", {{"frameId", "T1"}});
  };
  {
    // Stopped with nothing shown and nothing replacing it, the page still
    // there: the browser refused where the page was sent (a redirect to
    // view-source:).
    PageUnderTest t;
    stopWithNothingShown(t);
    EXPECT_EQ(t.delegate.heard, Heard{"fail provisional " + std::to_string(cancelled)});
    EXPECT_EQ(t.host.answer("Target.getTargetInfo",
                            {{"targetInfo", {{"targetId", "T1"}, {"type", "page"}}}})["targetId"],
              "T1");
    EXPECT_EQ(t.delegate.heard,
              (Heard{"fail provisional " + std::to_string(cancelled),
                     "fail provisional " +
                         std::to_string(platform::chromium::WEB_ERROR_UNSUPPORTED_URL)}));
  }
  {
    // The same with the page gone by then (its browser is closing): no
    // failure of its own; the browser's end tries it again.
    PageUnderTest t;
    stopWithNothingShown(t);
    const platform::chromium::Json gone{{"code", -32602}, {"message", "No target with given id"}};
    t.host.answer("Target.getTargetInfo", platform::chromium::Json::object(), &gone);
    EXPECT_EQ(t.delegate.heard, Heard{"fail provisional " + std::to_string(cancelled)});
    t.page().browserLost(false, "gone");
    EXPECT_EQ(t.scheduler.queued.size(), 1u);
  }

  // A failed document request of the main frame fails the page; one of
  // another frame is that frame's failure.
  PageUnderTest t;
  t.view.setMainFrameURL("http://a.test/");
  t.openIn(t.host, 1);
  for (auto [id, frame] : {std::pair{"R2", "F9"}, std::pair{"R1", "T1"}})
    t.host.event("S1", "Network.requestWillBeSent",
                 {{"requestId", id},
                  {"type", "Document"},
                  {"frameId", frame},
                  {"request", {{"url", "http://a.test/"}}}});
  t.host.event("S1", "Network.requestWillBeSent",
               {{"requestId", "R3"}, {"type", "Image"}, {"frameId", "T1"}});
  for (const char* id : {"R3", "R2", "R1"})
    t.host.event("S1", "Network.loadingFailed",
                 {{"requestId", id}, {"errorText", "net::ERR_NAME_NOT_RESOLVED"}});
  int code = platform::chromium::netErrorCode("net::ERR_NAME_NOT_RESOLVED");
  EXPECT_EQ(t.delegate.heard,
            (Heard{"fail " + std::to_string(code), "fail provisional " + std::to_string(code)}));
  EXPECT_FALSE(t.view.isLoading());
}

TEST(Page, ACaptureAskedWhileANewDocumentLoadsIsAskedOfThatDocument) {
  PageUnderTest t;
  t.view.setMainFrameURL("http://a.test/");
  t.openIn(t.host, 1);
  PageUnderTest::loadDocument(t.host, 1);
  t.startCapture();
  t.host.answer("Runtime.evaluate");
  ASSERT_TRUE(t.host.wasSent("Page.getLayoutMetrics"));

  // A script navigates away: the capture on its way is void, and none is
  // asked while the new document loads.
  t.host.event("S1", "Page.frameStartedLoading", {{"frameId", "T1"}});
  t.host.answer("Page.getLayoutMetrics", {{"cssVisualViewport", {{"pageX", 0}, {"pageY", 0}}}});
  EXPECT_FALSE(t.host.wasSent("Page.captureScreenshot"));
  EXPECT_FALSE(t.host.wasSent("Page.getLayoutMetrics"));
  EXPECT_FALSE(t.host.wasSent("Runtime.evaluate"));

  t.host.event("S1", "Page.frameStoppedLoading", {{"frameId", "T1"}});
  t.answerCapture(t.host, 1200);
  ASSERT_TRUE(t.waitFor([&] { return t.capture.done; }));
  EXPECT_TRUE(t.capture.image);
  EXPECT_EQ(t.delegate.heard, Heard{"finish"});  // the finish is told once
}

TEST(Page, TheDeadlineSettlesAPageWhoseIconIsLateAndFailsOneStillLoading) {
  {
    // Loaded; the icon lookup never hears back.
    PageUnderTest t(/*wantsIcon=*/true);
    t.scheduler.bounds.loadSeconds = 0.05;
    t.view.setMainFrameURL("http://a.test/");
    t.openIn(t.host, 1);
    PageUnderTest::loadDocument(t.host, 1);
    EXPECT_TRUE(t.host.wasSent("DOM.getDocument"));
    EXPECT_TRUE(t.view.isLoading());
    ASSERT_TRUE(t.waitFor([&] { return !t.delegate.heard.empty(); }));
    EXPECT_EQ(t.delegate.heard, Heard{"finish"});
    EXPECT_FALSE(t.view.isLoading());
  }
  {
    // Still loading: a time-out, and its tab is not kept.
    PageUnderTest t;
    t.scheduler.bounds.loadSeconds = 0.05;
    t.view.setMainFrameURL("http://a.test/");
    t.openIn(t.host, 1);
    t.host.event("S1", "Page.frameStartedLoading", {{"frameId", "T1"}});
    ASSERT_TRUE(t.waitFor([&] { return !t.delegate.heard.empty(); }));
    t.view.setPageNeed(platform::PageNeed::Nothing);  // its owner is done with it
    ASSERT_TRUE(t.waitFor([&] { return t.delegate.heard.size() == 2; }));
    EXPECT_EQ(
        t.delegate.heard,
        (Heard{"fail " + std::to_string(platform::chromium::netErrorCode("net::ERR_TIMED_OUT")),
               "closed"}));
    EXPECT_EQ(t.host.answer("Target.disposeBrowserContext")["browserContextId"], "C1");
  }
}

TEST(Page, DialogsAreDismissedAndCredentialsRefused) {
  PageUnderTest t;
  t.view.setMainFrameURL("http://a.test/");
  t.openIn(t.host, 1);
  t.host.event("S1", "Page.javascriptDialogOpening", {{"type", "alert"}});
  Json answer = t.host.answer("Page.handleJavaScriptDialog");
  EXPECT_EQ(answer["accept"], false);

  // Frames of the page, also those in a process of their own, are its own;
  // a credentials request for one reaches the delegate and is refused.
  t.host.event("S1", "Page.frameAttached", {{"frameId", "F2"}});
  t.host.event("S1", "Target.attachedToTarget",
               {{"sessionId", "S1b"}, {"targetInfo", {{"targetId", "F3"}, {"type", "iframe"}}}});
  EXPECT_EQ(t.host.sessions.at("S1b"), &t.page());
  for (const char* frame : {"T1", "F2", "F3"}) EXPECT_TRUE(t.page().ownsFrame(frame)) << frame;
  EXPECT_FALSE(t.page().ownsFrame("F4"));
  EXPECT_FALSE(t.page().ownsFrame(""));
  t.page().handleAuthRequired("R1", "http://a.test/private",
                              platform::chromium::Session(t.host, ""));
  EXPECT_EQ(t.delegate.heard, Heard{"credentials for http://a.test/private"});
  EXPECT_EQ(t.host.cancelledAuth, std::vector<std::string>{"R1"});
}

// Late content: requests still in flight when every frame has stopped hold
// the finish until the network is quiet; a capture of a view of one colour
// is asked again, once, when the network is quiet.
TEST(Page, LateContentIsWaitedForAWhile) {
  PageUnderTest t;
  t.view.setMainFrameURL("http://a.test/");
  t.openIn(t.host, 1);
  t.host.event("S1", "Page.frameStartedLoading", {{"frameId", "T1"}});
  t.host.event("S1", "Page.frameNavigated",
               {{"frame", {{"id", "T1"}, {"securityOrigin", "http://a.test"}}}});
  t.host.event("S1", "Network.requestWillBeSent", {{"requestId", "late"}, {"type", "Fetch"}});
  t.host.event("S1", "Page.frameStoppedLoading", {{"frameId", "T1"}});
  EXPECT_TRUE(t.delegate.heard.empty());
  EXPECT_TRUE(t.view.isLoading());
  t.host.event("S1", "Network.loadingFinished", {{"requestId", "late"}});
  ASSERT_TRUE(t.waitFor([&] { return !t.delegate.heard.empty(); }));
  EXPECT_EQ(t.delegate.heard, Heard{"finish"});

  // The view is one colour: asked again once the network is quiet, and the
  // second capture is taken as it is.
  t.startCapture();
  t.answerCapture(t.host, 0, &t.red);
  ASSERT_TRUE(t.waitFor([&] { return t.host.wasSent("Runtime.evaluate"); }));
  EXPECT_FALSE(t.capture.done);
  t.answerCapture(t.host, 0, &t.red);
  ASSERT_TRUE(t.waitFor([&] { return t.capture.done; }));
  ASSERT_TRUE(t.capture.image);
  EXPECT_TRUE(platform::isNearlyOneColour(*t.capture.image));
}

// A site icon slower than the page: the loading slot goes as soon as the
// page has loaded, the finish comes a moment later without the icon, and
// the icon follows on its own, the page kept open for it meanwhile.
TEST(Page, ASlowIconHoldsNeitherTheSlotNorTheFinishAndFollowsOnItsOwn) {
  PageUnderTest t(/*wantsIcon=*/true);
  t.view.setMainFrameURL("http://a.test/");
  t.openIn(t.host, 1);
  PageUnderTest::loadDocument(t.host, 1);
  EXPECT_EQ(t.scheduler.loadsFinished, 1);
  EXPECT_TRUE(t.delegate.heard.empty());
  // In its grace the page is open for nothing but its icon: it leaves the
  // bound of open pages to others.
  EXPECT_TRUE(t.scheduler.onlyIcon);
  ASSERT_TRUE(t.waitFor([&] { return !t.delegate.heard.empty(); }));
  EXPECT_EQ(t.delegate.heard, Heard{"finish"});
  // Finished, it may wait for a delay or a capture: it counts again until
  // it has been captured.
  EXPECT_FALSE(t.scheduler.onlyIcon);
  t.startCapture();
  t.answerCapture(t.host);
  ASSERT_TRUE(t.waitFor([&] { return t.capture.done; }));
  ASSERT_TRUE(t.capture.image);
  EXPECT_TRUE(t.scheduler.onlyIcon);
  // Its owner needs only the icon now: the page stays open for it.
  t.view.setPageNeed(platform::PageNeed::LateIcon);

  // The page names a data: icon.
  std::string png = solidPng(16, 16, 0, 0, 255);
  std::string href = "data:image/png;base64," + *base64Encoding(ByteBuffer(png.begin(), png.end()));
  t.host.answer("DOM.getDocument", {{"root", {{"nodeId", 1}, {"documentURL", "http://a.test/"}}}});
  t.host.answer("DOM.querySelectorAll", {{"nodeIds", {7}}});
  t.host.answer("DOM.getAttributes", {{"attributes", {"rel", "icon", "href", href}}});
  ASSERT_TRUE(t.waitFor([&] { return t.delegate.heard.size() == 3; }));
  // Once it has come, the page is needed no more and closes.
  EXPECT_EQ(t.delegate.heard, (Heard{"finish", "icon", "closed"}));
  EXPECT_EQ(t.scheduler.loadsFinished, 1);
  EXPECT_EQ(t.scheduler.released, 1);
}

namespace {
// A host that keeps the windows of sites, as a browser of the run's does.
struct SiteHost : ScriptedHost {
  platform::chromium::SiteWindows windows{*this};
  platform::chromium::SiteWindows* siteWindows() override { return &windows; }
};

// Loads the opened page's document of origin in T<n> and lets it go once
// captured.
void loadAndLetGo(PageUnderTest& t, SiteHost& host, const std::string& origin, int n = 1) {
  PageUnderTest::loadDocument(host, n, origin);
  t.view.setPageNeed(platform::PageNeed::Nothing);
  t.startCapture();
  t.answerCapture(host);
  ASSERT_TRUE(t.waitFor([&] { return t.capture.done; }));
  EXPECT_EQ(t.delegate.heard.back(), "closed");
}
EnginePage* opening(PageUnderTest& t, SiteHost& host) {
  EnginePage* page = t.scheduler.queued.front();
  t.scheduler.queued.pop_front();
  page->open(host);
  return page;
}
}  // namespace

// The next page of a site waits for its window's reset and loads in it
// straight from the last page; its first document starts clear, and once it
// has it, the clearing script goes.
// An address with a fragment goes through about:blank first (it would only
// scroll the last page), and the page hears its window only from then on.
TEST(Page, TheNextPageOfASiteWaitsForTheWindowsResetAndLoadsInIt) {
  SiteHost host;
  PageUnderTest first, second, third;
  first.view.setMainFrameURL("http://www.a.test/1");
  second.view.setMainFrameURL("http://a.test/2");  // the same site
  third.view.setMainFrameURL("http://a.test/2#end");
  first.openIn(host, 1);
  host.answer("Page.navigate");
  loadAndLetGo(first, host, "http://www.a.test");
  EXPECT_FALSE(host.wasSent("Target.disposeBrowserContext"));
  opening(second, host);
  EXPECT_FALSE(host.wasSent("Target.createBrowserContext"));
  EXPECT_FALSE(host.wasSent("Target.createTarget"));
  host.answer("Page.resetNavigationHistory");  // the reset's: only the page left
  host.answer("Page.addScriptToEvaluateOnNewDocument", {{"identifier", "9"}});
  EXPECT_EQ(host.sessions.at("S1"), &second.page());
  EXPECT_EQ(host.answer("Page.navigate")["url"], "http://a.test/2");
  EXPECT_FALSE(host.wasSent("Page.removeScriptToEvaluateOnNewDocument"));
  PageUnderTest::loadDocument(host, 1);
  EXPECT_EQ(host.answer("Page.removeScriptToEvaluateOnNewDocument")["identifier"], "9");
  second.view.setPageNeed(platform::PageNeed::Nothing);
  second.startCapture();
  second.answerCapture(host);
  ASSERT_TRUE(second.waitFor([&] { return second.capture.done; }));

  opening(third, host);
  host.answer("Page.resetNavigationHistory");
  host.answer("Page.addScriptToEvaluateOnNewDocument", {{"identifier", "10"}});
  EXPECT_NE(host.sessions.at("S1"), &third.page());
  EXPECT_EQ(host.answer("Page.navigate")["url"], "about:blank");
  host.answer("Runtime.evaluate");  // after all that about:blank's load told
  host.answer("Page.resetNavigationHistory");
  EXPECT_EQ(host.sessions.at("S1"), &third.page());
  EXPECT_EQ(host.answer("Page.navigate")["url"], "http://a.test/2#end");
  PageUnderTest::loadDocument(host, 1);
  EXPECT_EQ(host.answer("Page.removeScriptToEvaluateOnNewDocument")["identifier"], "10");
  third.view.setPageNeed(platform::PageNeed::Nothing);
}

TEST(Page, APageSentOnToAnotherSiteRetiresItsSitesContext) {
  SiteHost host;
  PageUnderTest first, second, third;
  for (PageUnderTest* t : {&first, &second, &third}) t->view.setMainFrameURL("http://a.test/");
  first.openIn(host, 1);
  host.answer("Page.navigate");
  // A second tab of the site opens in its context while the first loads.
  opening(second, host);
  EXPECT_EQ(host.answer("Target.createTarget", {{"targetId", "T2"}})["browserContextId"], "C1");
  host.answer("Target.attachToTarget", {{"sessionId", "S2"}});
  host.answer("Runtime.runIfWaitingForDebugger");
  host.answer("Page.navigate");
  // It ends on another site: its tab closes, and the next page of the site
  // gets a new context, not a tab in this one.
  loadAndLetGo(second, host, "http://b.test", 2);
  EXPECT_EQ(host.answer("Target.closeTarget")["targetId"], "T2");
  opening(third, host);
  EXPECT_TRUE(host.wasSent("Target.createBrowserContext"));
  EXPECT_FALSE(host.wasSent("Target.createTarget"));
  // The context goes with its last tab.
  loadAndLetGo(first, host, "http://a.test");
  EXPECT_EQ(host.answer("Target.disposeBrowserContext")["browserContextId"], "C1");
}

TEST(Page, PagesOfASiteOpeningAtOnceShareTheContextTheFirstMakes) {
  SiteHost host;
  PageUnderTest first, second, third;
  first.view.setMainFrameURL("http://a.test/1");
  second.view.setMainFrameURL("http://www.a.test/2");
  third.view.setMainFrameURL("http://b.test/");  // another site makes its own
  for (PageUnderTest* t : {&first, &second, &third}) opening(*t, host);
  // One context for a.test, one for b.test, though three pages asked at once.
  host.answer("Target.createBrowserContext", {{"browserContextId", "C1"}});
  EXPECT_EQ(host.answer("Target.createTarget", {{"targetId", "T1"}})["browserContextId"], "C1");
  EXPECT_EQ(host.answer("Target.createTarget", {{"targetId", "T2"}})["browserContextId"], "C1");
  host.answer("Target.createBrowserContext", {{"browserContextId", "C3"}});
  EXPECT_FALSE(host.wasSent("Target.createBrowserContext"));
  EXPECT_EQ(host.answer("Target.createTarget", {{"targetId", "T3"}})["browserContextId"], "C3");
  // All three close before the first of them waits for the main loop to run dry.
  for (PageUnderTest* t : {&first, &second, &third}) t->viewOwner.reset();
}

TEST(Page, PagesWaitingForTheirSitesContextMakeTheirOwnWhenItFails) {
  SiteHost host;
  PageUnderTest first, second;
  first.view.setMainFrameURL("http://a.test/1");
  second.view.setMainFrameURL("http://a.test/2");
  opening(first, host);
  opening(second, host);
  Json error = {{"code", -32000}, {"message", "Failed to create browser context"}};
  host.answer("Target.createBrowserContext", Json::object(), &error);
  // The first fails; the second, which waited for it, makes one of its own.
  host.answer("Target.createBrowserContext", {{"browserContextId", "C2"}});
  EXPECT_EQ(host.answer("Target.createTarget", {{"targetId", "T2"}})["browserContextId"], "C2");

  // So does one whose maker goes before the browser answers it.
  PageUnderTest maker, waiter;
  maker.view.setMainFrameURL("http://c.test/1");
  waiter.view.setMainFrameURL("http://c.test/2");
  opening(maker, host);
  opening(waiter, host);
  maker.viewOwner.reset();
  host.answer("Target.createBrowserContext",
              {{"browserContextId", "C3"}});  // the maker's, too late
  host.answer("Target.createBrowserContext", {{"browserContextId", "C4"}});
  EXPECT_EQ(host.answer("Target.createTarget", {{"targetId", "T4"}})["browserContextId"], "C4");
  for (PageUnderTest* t : {&first, &second, &waiter}) t->viewOwner.reset();
}
