// One DevTools session of a page on its browser's channel: the commands a
// page, its icon lookup or its capture send go through it, so that no one
// passes the session's id around beside the channel it belongs to.
#pragma once

#include <string>

#include "platform/web/chromium/devtools_connection.h"

namespace platform::chromium {

class Session {
 public:
  Session(CommandChannel& channel, std::string id) : channel_(&channel), id_(std::move(id)) {}

  void send(const std::string& method, Json params = Json::object(),
            CommandChannel::ReplyHandler reply = {}) const {
    channel_->send(method, std::move(params), id_, std::move(reply));
  }
  const std::string& id() const { return id_; }
  bool is(const std::string& id) const { return id == id_; }
  CommandChannel& channel() const { return *channel_; }

  // Whether an error answer says the session went away before it answered
  // (the page closed, or its browser's connection did) rather than that the
  // command failed: what was asked may work in another.
  static bool gone(const Json& error);

 private:
  CommandChannel* channel_;
  std::string id_;
};

}  // namespace platform::chromium
