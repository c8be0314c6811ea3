// A stand-in for a browser's session host in unit tests: the commands of a
// ScriptedChannel, plus the routing of sessions to their clients, so a test
// can send a session's events the way the browser does.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/web/chromium/session_host.h"
#include "support/scripted_channel.h"

class ScriptedHost : public ScriptedChannel<platform::chromium::SessionHost> {
 public:
  using BrowserClient = platform::chromium::BrowserClient;

  void registerSession(const std::string& sessionId, BrowserClient* client) override {
    sessions[sessionId] = client;
  }
  void unregisterSession(const std::string& sessionId) override { sessions.erase(sessionId); }
  void cancelAuth(const std::string& requestId, const platform::chromium::Session&) override {
    cancelledAuth.push_back(requestId);
  }
  const std::string& userAgent() const override { return agent; }

  // Tells the session's client of an event, as the browser would; false
  // when no client routes that session.
  bool event(const std::string& sessionId, const std::string& method, const Json& params = {}) {
    auto it = sessions.find(sessionId);
    if (it == sessions.end()) return false;
    it->second->handleEvent(method, params.is_null() ? Json::object() : params,
                            platform::chromium::Session(*this, sessionId));
    return true;
  }

  std::map<std::string, BrowserClient*> sessions;
  std::vector<std::string> cancelledAuth;
  std::string agent = "Mozilla/5.0 (X11; Linux x86_64) Chrome/156.0.0.0 Safari/537.36";
};
