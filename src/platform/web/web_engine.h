// The run's browser engine: a small pool of headless Chromium browsers (or
// browsers elsewhere) that every web view of the run loads its page in. Made
// once by the program's entry with the run's settings, and ended there.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/web/web_engine_settings.h"

namespace platform {

namespace chromium {
class BrowserPool;
class PageScheduler;
}  // namespace chromium

class WebEngine {
 public:
  explicit WebEngine(const WebEngineSettings& settings);
  ~WebEngine();  // ends the browsers
  WebEngine(const WebEngine&) = delete;
  WebEngine& operator=(const WebEngine&) = delete;

  // Whether a browser can be had: browsers elsewhere are named, or a binary
  // is found (the configured one, or one on PATH).
  bool browserIsInstalled() const;

  // Ends the browsers: closes them, waits briefly, removes their profiles.
  // Later pages start anew.
  void shutdown();

  // Told when no browser can be started or one quits (web_engine_settings.h).
  using FailureReporter = WebEngineFailureReporter;
  void setFailureReporter(FailureReporter reporter);
  // Receives notes for verbose output (a browser message dropped as
  // malformed, a browser started again after it quit).
  void setNoteHandler(std::function<void(const std::string& note)> handler);

  // Where the engine's web views ask for their turn.
  chromium::PageScheduler& pages();

 private:
  std::unique_ptr<chromium::BrowserPool> pool_;
  WebEngineSettings settings_;
};

}  // namespace platform
