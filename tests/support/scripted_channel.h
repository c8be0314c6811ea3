// A stand-in for a browser's command channel in unit tests: it records every
// command sent, and the test answers them by method, the oldest first. Base
// is the interface it stands in for (a CommandChannel or one derived from it).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>

#include "platform/web/chromium/devtools_connection.h"

template <typename Base = platform::chromium::CommandChannel>
class ScriptedChannel : public Base {
 public:
  using Json = platform::chromium::Json;
  using ReplyHandler = platform::chromium::CommandChannel::ReplyHandler;
  struct Sent {
    std::string method;
    Json params;
    std::string sessionId;
    ReplyHandler reply;
  };

  void send(const std::string& method, Json params, const std::string& sessionId,
            ReplyHandler reply) override {
    sent.push_back({method, std::move(params), sessionId, std::move(reply)});
  }

  // Answers the oldest command of that method with result, or with error
  // when one is given; returns the command's parameters.
  Json answer(const std::string& method, const Json& result = Json::object(),
              const Json* error = nullptr) {
    auto it = find(method);
    EXPECT_NE(it, sent.end()) << "not sent: " << method;
    if (it == sent.end()) return {};
    Sent command = std::move(*it);
    sent.erase(it);
    if (command.reply) {
      if (error)
        command.reply(Json::object(), error);
      else
        command.reply(result, nullptr);
    }
    return command.params;
  }
  // Drops a command that needs no answer (IO.close).
  void skip(const std::string& method) {
    auto it = find(method);
    ASSERT_NE(it, sent.end()) << "not sent: " << method;
    sent.erase(it);
  }
  bool wasSent(const std::string& method) const {
    return std::any_of(sent.begin(), sent.end(), [&](const Sent& s) { return s.method == method; });
  }

  std::deque<Sent> sent;

 private:
  typename std::deque<Sent>::iterator find(const std::string& method) {
    return std::find_if(sent.begin(), sent.end(),
                        [&](const Sent& s) { return s.method == method; });
  }
};
