// The per-browser part of a page (WebView::Page's own files only).
#pragma once

#include <string>

#include "platform/system/lifeline.h"
#include "platform/web/chromium/document_requests.h"
#include "platform/web/chromium/frame_tracker.h"
#include "platform/web/chromium/load_watcher.h"
#include "platform/web/chromium/page.h"

namespace platform {

// What belongs to one browser the page is open in; a page loaded once more
// in a new browser starts a fresh one.
struct WebView::Page::Attempt {
  Attempt(double loadSeconds, chromium::LoadWatcher::Events events)
      : load(loadSeconds, std::move(events)) {}
  std::string targetId, sessionId;
  int tabPages = 1;  // pages the tab has shown, this one included
  chromium::FrameTracker frames;
  chromium::DocumentRequests documents;
  chromium::LoadWatcher load;
  Lifeline life;  // the browser's answers to this attempt
};

}  // namespace platform
