// How a browser is had: started by the run (a process and its DevTools pipe)
// or reached where it runs (a DevTools address and its WebSocket). Each way
// says what the browser it gives is like (BrowserCapabilities), so the
// browser's set-up and its pages ask what they need, not which way it came.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/web/chromium/message_transport.h"
#include "platform/web/chromium/remote_endpoint.h"

namespace platform::chromium {

// What a browser is started with, from the run's settings.
struct BrowserOptions {
  std::string remoteAddress;   // a browser elsewhere; "" for one of the run's own
  std::string binary;          // the configured binary; "" to look on PATH
  std::string extraFlags;      // further flags of the user's, split as a shell would
  EndpointOptions endpoint;    // how a browser elsewhere is reached
  bool allowFileURLs = false;  // whether requests for file: URLs go on
};

struct BrowserCapabilities {
  // The browser is the run's alone: its default context may be set up, it
  // is closed at the end, and it pauses every page's requests itself; one
  // elsewhere serves others too, so each page session pauses its own.
  bool ownedByTheRun = true;
  // Pages would see navigator.webdriver true (a browser started without
  // the run's flags): each page session says false itself.
  bool showsAutomation = false;
  // Each connection is a browser of its own (a browser service, whose
  // WebSocket is not a browser's /devtools/browser/<id>): more sessions
  // there are more browsers.
  bool sessionIsABrowser = false;
  // How failures name it: its address, secrets masked ("" for the run's own).
  std::string shownAddress;
};

class BrowserLauncher {
 public:
  // The transport, or none and why.
  using Launched =
      std::function<void(std::unique_ptr<MessageTransport> transport, std::string why)>;
  virtual ~BrowserLauncher() = default;
  // Starts or reaches the browser; launched follows once, perhaps before
  // this returns. scriptsEnabled false: no page of a browser of the run's
  // own runs scripts.
  virtual void launch(bool scriptsEnabled, Launched launched) = 0;
  // Known once launched.
  virtual const BrowserCapabilities& capabilities() const = 0;
  // Ends what the launch began: the run's browser is waited for briefly
  // (after Browser.close or the pipe's end) and its profile removed; a
  // connection under way is dropped.
  virtual void stop() = 0;
  // Why the connection's end ended the browser.
  virtual std::string connectionLost(bool whileStarting, const std::string& why) const = 0;
  // The browser's process id (-1 when it is not the run's) and the end of its output.
  virtual pid_t pid() const { return -1; }
  virtual std::string logTail() const { return {}; }
};

std::unique_ptr<BrowserLauncher> makeBrowserLauncher(const BrowserOptions& options);

}  // namespace platform::chromium
