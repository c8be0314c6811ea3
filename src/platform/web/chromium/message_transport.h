// How DevTools messages travel between the tool and one browser: the pipe to
// a browser of the run's own (PipeTransport), or a WebSocket to one that
// runs elsewhere (WebSocketTransport). The connection above speaks the
// protocol and does not know which it uses. Everything is told from the
// main loop.
#pragma once

#include <functional>
#include <string>

namespace platform::chromium {

class MessageTransport {
 public:
  struct Handlers {
    // One whole message from the browser.
    std::function<void(std::string message)> message;
    // The first bytes of a message too large to take whole (it is dropped).
    std::function<void(const std::string& head)> cut;
    // The transport closed on its own (the browser went, the network
    // failed); why says so. Not told after close().
    std::function<void(const std::string& why)> closed;
  };

  virtual ~MessageTransport() = default;
  // Starts telling the handlers.
  virtual void start(Handlers handlers) = 0;
  // Sends one message (whole: it is never split on the way).
  virtual void send(std::string message) = 0;
  // Closes it; no handler is told any more.
  virtual void close() = 0;
  virtual bool isClosed() const = 0;
};

}  // namespace platform::chromium
