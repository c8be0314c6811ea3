#include "platform/web/chromium/paused_requests.h"

#include "platform/web/chromium/json_fields.h"
#include "platform/web/chromium/url_policy.h"

namespace platform::chromium {

namespace {

// The text of the first member named key in the beginning of a message
// (which may be cut anywhere), or absent.
std::optional<std::string> leadingTextMember(const std::string& head, const std::string& key) {
  size_t at = head.find("\"" + key + "\":\"");
  if (at == std::string::npos) return std::nullopt;
  size_t open = at + key.size() + 3;
  for (size_t i = open + 1; i < head.size(); ++i) {
    if (head[i] == '\\') {
      ++i;
    } else if (head[i] == '"') {
      Json text = Json::parse(head.substr(open, i + 1 - open), nullptr, false);
      if (text.is_string()) return text.get<std::string>();
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

bool PausedRequests::handle(const std::string& method, const Json& params, const Session& pausedIn,
                            const std::vector<BrowserClient*>& clients) const {
  std::string requestId = textField(params, "requestId");
  std::string url = textField(objectField(params, "request"), "url");
  if (method == "Fetch.requestPaused") {
    answer(requestId, url, pausedIn);
    return true;
  }
  if (method != "Fetch.authRequired") return false;
  std::string frameId = textField(params, "frameId");
  for (BrowserClient* client : clients) {
    if (client->ownsFrame(frameId)) {
      client->handleAuthRequired(requestId, url, pausedIn);
      return true;
    }
  }
  cancelAuth(requestId, pausedIn);
  return true;
}

void PausedRequests::handleCut(const std::string& head, const Session& browser) const {
  if (head.rfind("{\"method\":\"Fetch.requestPaused\"", 0) != 0) return;
  auto requestId = leadingTextMember(head, "requestId");
  if (requestId) answer(*requestId, leadingTextMember(head, "url"), browser);
}

void PausedRequests::cancelAuth(const std::string& requestId, const Session& pausedIn) {
  pausedIn.send(
      "Fetch.continueWithAuth",
      {{"requestId", requestId}, {"authChallengeResponse", {{"response", "CancelAuth"}}}});
}

void PausedRequests::answer(const std::string& requestId, const std::optional<std::string>& url,
                            const Session& pausedIn) const {
  // An address that cannot be read (from what was kept of a cut message)
  // is refused like one that may not be loaded.
  if (url && mayLoadURL(*url, allowFileURLs_))
    pausedIn.send("Fetch.continueRequest", {{"requestId", requestId}});
  else
    pausedIn.send("Fetch.failRequest", {{"requestId", requestId}, {"errorReason", "AccessDenied"}});
}

}  // namespace platform::chromium
