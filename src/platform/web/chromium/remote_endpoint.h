// Browsers that run elsewhere, named in the run's settings by their DevTools
// addresses (SNAPGLYPH_BROWSER_URL). An http(s)://host:port address is
// asked for its browser's WebSocket address (GET /json/version, as chromedp
// does; an answer that names localhost or 127.0.0.1 for a host reached by
// another name is taken for the host reached); a ws(s)://host:port/devtools/
// browser/<id> address is connected to directly. Chromium answers only to a
// Host header of an IP address or localhost, so the name of a plain (http,
// ws) address is resolved first. Each step has CONNECT_SECONDS to answer; a
// server that answers 429 or 503 (full) is asked again after 1, 2 and 4 s.
// The /json/version answer is read up to 256 KiB; one that sends the
// connection to another server is followed only by an address without a
// query, so a token never leaves the server it was given for.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/lifeline.h"
#include "platform/system/run_loop.h"
#include "platform/web/chromium/message_transport.h"

typedef struct _SoupSession SoupSession;
typedef struct _SoupMessage SoupMessage;
typedef struct _GCancellable GCancellable;

namespace platform::chromium {

inline constexpr double CONNECT_SECONDS = 10;
// How long the WebSocket's upgrade may wait by default: a browser service
// that is full keeps a connection in its queue (browserless: QUEUED) until
// one of its sessions ends (TIMEOUT, 30 s by default), then answers it.
inline constexpr double DEFAULT_QUEUE_SECONDS = 120;
inline constexpr int MOST_BUSY_RETRIES = 3;

struct EndpointOptions {
  std::string extraCertificates;  // a file of further trusted certificates ("" for none)
  // How long the WebSocket's upgrade may take (the name and /json/version
  // have CONNECT_SECONDS each).
  double queueSeconds = DEFAULT_QUEUE_SECONDS;
  // How often an address that answers busy (429, 503) is asked again.
  int busyRetries = MOST_BUSY_RETRIES;
};

class EndpointConnector {
 public:
  // The transport, or none and why (naming the address, its secrets masked).
  using Done = std::function<void(std::unique_ptr<MessageTransport> transport, std::string why)>;

  EndpointConnector(std::string address, EndpointOptions options, Done done);
  EndpointConnector(const EndpointConnector&) = delete;
  EndpointConnector& operator=(const EndpointConnector&) = delete;
  ~EndpointConnector();  // stops what is under way; done is not told

  // Begins; done follows once from the main loop.
  void start();
  // The path of the WebSocket address it connected to (or tried last).
  const std::string& webSocketPath() const { return webSocketPath_; }

 private:
  struct Call;
  struct DiscoveryRead;
  void attempt();
  void resolved(const std::string& ip);
  void discover();
  void readDiscovery(DiscoveryRead* read);
  void discovered(const std::string& body);
  void connect(const std::string& wsAddress);
  void busy(int status);
  void finish(std::unique_ptr<MessageTransport> transport, std::string why);
  void armTimer(const std::string& step, double seconds = CONNECT_SECONDS);
  SoupMessage* newMessage(const std::string& url);

  std::string address_, shown_;
  EndpointOptions options_;
  std::string webSocketPath_;
  std::string scheme_, host_, givenHost_, query_;
  int port_ = -1;
  std::string path_;
  Done done_;
  SoupSession* session_ = nullptr;
  GCancellable* cancellable_ = nullptr;
  Timer timer_;
  int busyRetries_ = 0;
  bool finished_ = false;
  Lifeline life_;
};

}  // namespace platform::chromium
