// The per-browser part of a page (Page's own files only).
#pragma once

#include <string>

#include "platform/system/lifeline.h"
#include "platform/web/chromium/document_requests.h"
#include "platform/web/chromium/frame_tracker.h"
#include "platform/web/chromium/load_watcher.h"
#include "platform/web/chromium/network_quiet.h"
#include "platform/web/chromium/session.h"
#include "platform/web/chromium/session_host.h"

namespace platform::chromium {

// What belongs to one browser the page is open in; a page loaded once more
// in a new browser starts a fresh one.
struct PageAttempt {
  PageAttempt(SessionHost& host, double loadSeconds, LoadWatcher::Events events)
      : browser(host), session(host, ""), load(loadSeconds, std::move(events)) {}
  // Answers come only while the browser is there, so an answer that comes
  // after the page has closed can still reach it.
  SessionHost& browser;
  std::string contextId, targetId;
  // Of a kept window: the script that clears this page's first document,
  // until the page has it (KeptWindow).
  std::string clearScript;
  Session session;  // the page's own, once attached
  FrameTracker frames;
  DocumentRequests documents;
  NetworkQuiet network;
  bool lateContentLookedFor = false;  // a capture of a blank view waited for it
  bool captured = false;              // a capture of this attempt was delivered
  bool toldOnlyIcon = false;          // the engine was told it waits only for its icon
  bool sharedWindow = false;          // its window is one of its site's (SiteWindows)
  bool windowReleased = false;        // disposed of, or given back
  bool makingSiteContext = false;     // its site's pages wait for the context it makes
  bool leftState = false;             // it may have left state behind (a crash, a dialog)
  Timer lateContent;
  LoadWatcher load;
  Lifeline life;  // the browser's answers to this attempt
};

}  // namespace platform::chromium
