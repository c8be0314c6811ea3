// One DevTools protocol connection over a transport (the pipe to a browser of
// the run's own, or a WebSocket to one elsewhere), driven by the main loop: commands carry ids and
// their replies are matched to them; events go to one handler with the session they belong to.
// Every message is checked for the types the protocol promises before it is used; one that breaks
// them is dropped and described to the note handler.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/system/run_loop.h"
#include "platform/web/chromium/message_transport.h"

namespace platform::chromium {

using Json = nlohmann::json;

// Where commands go: the browser connection, or a stand-in in tests.
class CommandChannel {
 public:
  // result is the command's result object; error is non-null when the browser
  // answered with an error (or the connection closed before it answered).
  using ReplyHandler = std::function<void(const Json& result, const Json* error)>;
  virtual ~CommandChannel() = default;
  // Queues a command; sessionId empty = the browser itself.
  virtual void send(const std::string& method, Json params, const std::string& sessionId = "",
                    ReplyHandler reply = {}) = 0;
};

// Whether an error reply says the connection closed before the answer came.
bool isConnectionClosedError(const Json& error);

class DevToolsConnection : public CommandChannel {
 public:
  using EventHandler = std::function<void(const std::string& method, const Json& params,
                                          const std::string& sessionId)>;
  using NoteHandler = std::function<void(const std::string& note)>;

  // Over the transport; onClosed is told why when it closes on its own.
  DevToolsConnection(std::unique_ptr<MessageTransport> transport, EventHandler onEvent,
                     std::function<void(const std::string& why)> onClosed, NoteHandler onNote = {});
  DevToolsConnection(const DevToolsConnection&) = delete;
  DevToolsConnection& operator=(const DevToolsConnection&) = delete;
  // Closes the transport; pending replies are dropped without being called.
  ~DevToolsConnection() override;

  void send(const std::string& method, Json params, const std::string& sessionId = "",
            ReplyHandler reply = {}) override;

  bool closed() const { return closed_; }
  // Told the first bytes of a message too large to be taken whole (which is
  // then dropped), so that a request it reports can still be answered.
  void setCutMessageHandler(std::function<void(const std::string& head)> handler) {
    onCut_ = std::move(handler);
  }
  // Closes the transport and tells onClosed; pending commands are answered
  // with an error from the main loop afterwards, never from inside this call.
  void close(const std::string& why = "the connection was closed");

  // Handles one raw message (its request bodies dropped first).
  void handleMessage(std::string text);

 private:
  void drop(const std::string& why, const std::string& text);

  std::unique_ptr<MessageTransport> transport_;
  EventHandler onEvent_;
  std::function<void(const std::string&)> onClosed_;
  NoteHandler onNote_;
  std::function<void(const std::string&)> onCut_;
  std::map<int64_t, ReplyHandler> pending_;
  int64_t nextId_ = 1;
  bool closed_ = false;
};

}  // namespace platform::chromium
