#include "platform/web/chromium/browser_launcher.h"

#include "platform/net/url.h"
#include "platform/web/chromium/browser_process.h"
#include "platform/web/chromium/pipe_transport.h"

namespace platform::chromium {

namespace {

// A browser of the run's own: a process with the DevTools pipe.
class LocalLauncher : public BrowserLauncher {
 public:
  explicit LocalLauncher(const BrowserOptions& options) : options_(options) {}

  void launch(bool scriptsEnabled, Launched launched) override {
    process_ = std::make_unique<BrowserProcess>();
    std::string reason;
    if (!process_->start(scriptsEnabled, options_.binary, options_.extraFlags, &reason)) {
      launched(nullptr, reason);
      return;
    }
    launched(std::make_unique<PipeTransport>(process_->takeMessageFd(), process_->takeCommandFd()),
             "");
  }
  const BrowserCapabilities& capabilities() const override { return capabilities_; }
  void stop() override {
    if (process_) process_->stop(3.0);
    process_.reset();
  }
  std::string connectionLost(bool whileStarting, const std::string&) const override {
    return whileStarting ? "the browser exited while starting" : "the browser exited";
  }
  pid_t pid() const override { return process_ ? process_->pid() : -1; }
  std::string logTail() const override { return process_ ? process_->logTail() : std::string(); }

 private:
  BrowserOptions options_;
  BrowserCapabilities capabilities_;
  std::unique_ptr<BrowserProcess> process_;
};

// A browser elsewhere, reached through remote_endpoint.h.
class RemoteLauncher : public BrowserLauncher {
 public:
  explicit RemoteLauncher(const BrowserOptions& options) : options_(options) {
    capabilities_.ownedByTheRun = false;
    capabilities_.showsAutomation = true;
    capabilities_.shownAddress = urlWithPasswordMasked(options.remoteAddress);
  }

  void launch(bool, Launched launched) override {
    // Bounded on its own, step by step.
    connector_ = std::make_unique<EndpointConnector>(
        options_.remoteAddress, options_.endpoint,
        [this, launched = std::move(launched)](std::unique_ptr<MessageTransport> transport,
                                               std::string why) {
          capabilities_.sessionIsABrowser =
              transport && connector_->webSocketPath().rfind("/devtools/browser/", 0) != 0;
          launched(std::move(transport), std::move(why));
        });
    connector_->start();
  }
  const BrowserCapabilities& capabilities() const override { return capabilities_; }
  // A browser elsewhere is never closed: the contexts of ours go with the
  // connection (they were made to be disposed of on detach).
  void stop() override { connector_.reset(); }
  std::string connectionLost(bool, const std::string& why) const override {
    return capabilities_.shownAddress + ": " + why;
  }

 private:
  BrowserOptions options_;
  BrowserCapabilities capabilities_;
  std::unique_ptr<EndpointConnector> connector_;
};

}  // namespace

std::unique_ptr<BrowserLauncher> makeBrowserLauncher(const BrowserOptions& options) {
  if (options.remoteAddress.empty()) return std::make_unique<LocalLauncher>(options);
  return std::make_unique<RemoteLauncher>(options);
}

}  // namespace platform::chromium
