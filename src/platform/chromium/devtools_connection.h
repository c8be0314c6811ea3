// One DevTools protocol connection over a pair of pipe fds, driven by the main
// loop: commands carry ids and their replies are matched to them; events go
// to one handler with the session they belong to.
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/chromium/message_framer.h"
#include "platform/run_loop.h"
#include "platform/unique_fd.h"

namespace platform::chromium {

using Json = nlohmann::json;

class DevToolsConnection {
 public:
  // result is the command's result; error is non-null when the browser
  // answered with an error (or the connection closed before it answered).
  using ReplyHandler = std::function<void(const Json& result, const Json* error)>;
  using EventHandler = std::function<void(const std::string& method, const Json& params,
                                          const std::string& sessionId)>;

  DevToolsConnection(UniqueFd readFd, UniqueFd writeFd, EventHandler onEvent,
                     std::function<void()> onClosed);
  DevToolsConnection(const DevToolsConnection&) = delete;
  DevToolsConnection& operator=(const DevToolsConnection&) = delete;
  ~DevToolsConnection();

  // Queues a command; sessionId empty = the browser itself.
  void send(const std::string& method, Json params, const std::string& sessionId = "",
            ReplyHandler reply = {});

  bool closed() const { return closed_; }
  // Closes both pipes; pending commands are answered with an error.
  void close();

  // Handles one raw message; the reader calls it for every framed message.
  void handleMessage(const std::string& text);

 private:
  void onReadable();
  void onWritable();
  void flushWrites();

  UniqueFd readFd_, writeFd_;
  EventHandler onEvent_;
  std::function<void()> onClosed_;
  MessageFramer framer_;
  std::string outgoing_;
  FdWatch readWatch_, writeWatch_;
  std::map<int64_t, ReplyHandler> pending_;
  int64_t nextId_ = 1;
  bool closed_ = false;
};

}  // namespace platform::chromium
