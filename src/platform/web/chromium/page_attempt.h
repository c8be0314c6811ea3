// The per-browser part of a page (WebView::Page's own files only).
#pragma once

#include <string>

#include "platform/system/lifeline.h"
#include "platform/web/chromium/document_requests.h"
#include "platform/web/chromium/frame_tracker.h"
#include "platform/web/chromium/load_watcher.h"
#include "platform/web/chromium/network_quiet.h"
#include "platform/web/chromium/page.h"

namespace platform {

// What belongs to one browser the page is open in; a page loaded once more
// in a new browser starts a fresh one.
struct WebView::Page::Attempt {
  Attempt(chromium::SessionHost& host, double loadSeconds, chromium::LoadWatcher::Events events)
      : browser(host), load(loadSeconds, std::move(events)) {}
  // Answers come only while the browser is there, so an answer that comes
  // after the page has closed can still reach it.
  chromium::SessionHost& browser;
  std::string contextId, targetId, sessionId;
  chromium::FrameTracker frames;
  chromium::DocumentRequests documents;
  chromium::NetworkQuiet network;
  bool lateContentLookedFor = false;  // a capture of a blank view waited for it
  bool captured = false;              // a capture of this attempt was delivered
  bool toldOnlyIcon = false;          // the engine was told it waits only for its icon
  Timer lateContent;
  chromium::LoadWatcher load;
  Lifeline life;  // the browser's answers to this attempt
};

}  // namespace platform
