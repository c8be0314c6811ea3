/*
 * Picks a browser count from cores and memory, and puts one pool behind page scheduling, shutdown
 * and both handlers.
 */
#include "platform/web/web_engine.h"

#include "platform/web/chromium/browser_pool.h"
#include "platform/web/chromium/browser_process.h"

namespace platform {

size_t browserPoolSizeFor(unsigned cores, uint64_t availableMemory) {
  auto hasMemory = [availableMemory](uint64_t gib) {
    // The shift turns GiB into bytes. With 12 cores and 5 GiB the first test fails and the second
    // gives 2.
    return availableMemory == 0 || availableMemory >= (gib << 30);
  };
  if (cores >= 12 && hasMemory(6)) return 3;
  if (cores >= 8 && hasMemory(4)) return 2;
  return 1;
}

// The pool is declared before settings_ and so is built first; it has to take the parameter, as
// the member does not exist yet.
WebEngine::WebEngine(const WebEngineSettings& settings)
    : pool_(std::make_unique<chromium::BrowserPool>(settings)), settings_(settings) {}

WebEngine::~WebEngine() = default;

bool WebEngine::browserIsInstalled() const {
  return !settings_.remoteAddresses.empty() ||
         chromium::findBrowserBinary(settings_.chromePath).has_value();
}

void WebEngine::shutdown() {
  pool_->shutdown();
}

void WebEngine::setFailureReporter(FailureReporter reporter) {
  pool_->setFailureReporter(std::move(reporter));
}

void WebEngine::setNoteHandler(std::function<void(const std::string&)> handler) {
  pool_->setNoteHandler(std::move(handler));
}

chromium::PageScheduler& WebEngine::pages() {
  return *pool_;
}

}  // namespace platform
