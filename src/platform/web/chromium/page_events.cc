// The browser's events of a page's sessions, by domain.
#include "platform/web/chromium/json_fields.h"
#include "platform/web/chromium/net_errors.h"
#include "platform/web/chromium/page.h"
#include "platform/web/chromium/page_attempt.h"
#include "platform/web/chromium/site_windows.h"

namespace platform::chromium {

// ---- events ------------------------------------------------------------------

void Page::handleEvent(const std::string& method, const Json& params, const Session& session) {
  if (phase_ != Phase::Open) return;
  std::string domain = method.substr(0, method.find('.'));
  if (domain == "Page") {
    onPageEvent(method, params, session);
  } else if (domain == "Network") {
    onNetworkEvent(method, params, session);
  } else if (domain == "Target") {
    onTargetEvent(method, params);
  } else if (method == "Inspector.targetCrashed" && attempt_->session.is(session.id())) {
    attempt_->leftState = true;
    failForGood(errorForURL(WEB_ERROR_PAGE_CRASHED, "The page's renderer crashed."));
  }
}

void Page::onPageEvent(const std::string& method, const Json& params, const Session& session) {
  if (method == "Page.javascriptDialogOpening") {
    // A dialog blocks the page, its load and captures until answered. What
    // the page did meanwhile is not known: its site's context takes no
    // further page.
    attempt_->leftState = true;
    session.send("Page.handleJavaScriptDialog", {{"accept", false}});
    return;
  }
  const Json& frame = objectField(params, "frame");
  if (method == "Page.frameNavigated" && !attempt_->clearScript.empty() &&
      textField(frame, "id") == attempt_->frames.mainFrameId() &&
      textField(frame, "url") != "about:blank") {
    // A kept window's page has its first document, begun clear (the script
    // ran as the renderer made it, before it told of it): later documents
    // are the page's own.
    removeClearScript(session, attempt_->clearScript);
  }
  onFrameChange(attempt_->frames.handlePageEvent(method, params), textField(params, "frameId"));
}

void Page::onFrameChange(FrameTracker::Change change, const std::string& frameId) {
  switch (change) {
    case FrameTracker::Change::MainStarted:
      // A capture on its way is asked again of the new document once it has
      // loaded (the old one's answer, should it come, is void).
      captures_.askAgain();
      attempt_->load.navigationBegan();
      break;
    case FrameTracker::Change::FrameStarted:
      // A navigation that begins while the icon is looked up takes the
      // finish over: the page settles when it stops.
      attempt_->load.navigationBegan();
      break;
    case FrameTracker::Change::AllStopped:
      if (!attempt_->frames.mainCommitted() && !attempt_->load.hasFailed()) {
        failStoppedLoadIfPageStays();
        return;
      }
      checkSettled();
      sendCaptures();  // those a navigation held back
      break;
    case FrameTracker::Change::LoadingFrameGone:
      checkSettled();
      break;
    case FrameTracker::Change::FrameStopped:
      if (frameDelegate_ && !finishDelivered_) {
        frameDelegate_->webViewDidFinishLoadForFrame(view_, WebFrame{frameId, false});
        afterCallback();
      }
      break;
    case FrameTracker::Change::None:
      break;
  }
}

void Page::failStoppedLoadIfPageStays() {
  // The browser stopped the load with nothing shown (a load another one
  // replaced is followed by that one). Either it refused where the page was
  // sent, such as a redirect to view-source:, or it is closing: a browser
  // that shuts down (a service its operator stops) stops every load first,
  // then closes the pages and the connection. The answer about the page's
  // target comes after what the browser has already done: a page that is
  // gone by then is left to the connection's end, which tries it again in
  // another browser as for any browser lost (or to its deadline).
  browser_->send("Target.getTargetInfo", {{"targetId", attempt_->targetId}}, "",
                 attempt_->life.guard([this](const Json& result, const Json* error) {
                   if (error || !result.contains("targetInfo") || phase_ != Phase::Open ||
                       attempt_->frames.mainCommitted() || attempt_->load.hasFailed())
                     return;
                   failMainFrame(
                       errorForURL(WEB_ERROR_UNSUPPORTED_URL,
                                   "unsupported URL: the browser stopped the page's load before it "
                                   "showed anything (a redirect to an address pages may not load)"),
                       true);
                 }));
}

void Page::onNetworkEvent(const std::string& method, const Json& params, const Session& session) {
  attempt_->network.handleNetworkEvent(method, params, session.id());
  auto failure = attempt_->documents.handleNetworkEvent(method, params);
  if (!failure) return;
  if (failure->frameId != attempt_->frames.mainFrameId()) {
    reportFailure(failure->error, false, WebFrame{failure->frameId, false});
  } else if (failure->cancelled) {
    reportFailure(failure->error, true, mainFrame());
  } else {
    // The first navigation's failure also comes with the reply to
    // Page.navigate; whichever arrives first is told.
    failMainFrame(failure->error, true);
  }
}

void Page::onTargetEvent(const std::string& method, const Json& params) {
  std::string child = textField(params, "sessionId");
  if (method == "Target.attachedToTarget") {
    const Json& info = objectField(params, "targetInfo");
    if (child.empty()) return;
    browser_->registerSession(child, this);
    if (textField(info, "type") == "iframe") {
      attempt_->frames.addFrame(textField(info, "targetId"));
      setUpSession(Session(*browser_, child), false);
    } else {
      Session(*browser_, child).send("Runtime.runIfWaitingForDebugger");
    }
  } else if (method == "Target.detachedFromTarget") {
    browser_->unregisterSession(child);
    onFrameChange(attempt_->frames.frameGone(textField(params, "targetId")), "");
  }
}

}  // namespace platform::chromium
