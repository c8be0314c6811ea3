/*
 * Follows document loads through the browser's network events. A request is filed by id when it is
 * sent, forgotten when it finishes and turned into a Failure when it fails. Answers are filed by
 * frame instead and outlast their requests, so answerOf() still has them after loading ends.
 */
#include "platform/web/chromium/document_requests.h"

#include "platform/web/chromium/json_fields.h"
#include "platform/web/chromium/net_errors.h"
#include "platform/web/web_view_delegate.h"

namespace platform::chromium {

std::optional<DocumentRequests::Failure> DocumentRequests::handleNetworkEvent(
    const std::string& method, const Json& params) {
  if (method == "Network.requestWillBeSent") {
    // A redirect is reported under the same request id, so it overwrites the entry and a later
    // failure names the newest URL.
    if (textField(params, "type") == "Document")
      requests_[textField(params, "requestId")] =
          Request{textField(objectField(params, "request"), "url"), textField(params, "frameId")};
  } else if (method == "Network.responseReceived") {
    if (textField(params, "type") == "Document") {
      const Json& response = objectField(params, "response");
      answers_[textField(params, "frameId")] =
          Answer{intField(response, "status"), textField(response, "url")};
    }
  } else if (method == "Network.loadingFinished") {
    requests_.erase(textField(params, "requestId"));
  } else if (method == "Network.loadingFailed") {
    auto it = requests_.find(textField(params, "requestId"));
    // Images, scripts and other requests were never filed, so their failures stop here.
    if (it == requests_.end()) return std::nullopt;
    Request request = std::move(it->second);
    requests_.erase(it);
    std::string errorText = textField(params, "errorText");
    Failure failure{request.frameId, loadError(errorText, request.url), false};
    // Either sign is enough; the code that loadError() chose is then replaced.
    failure.cancelled = boolField(params, "canceled") || errorText == "net::ERR_ABORTED";
    if (failure.cancelled) failure.error.code = WEB_LOAD_CANCELLED;
    return failure;
  }
  return std::nullopt;
}

std::optional<DocumentRequests::Answer> DocumentRequests::answerOf(
    const std::string& frameId) const {
  auto it = answers_.find(frameId);
  if (it == answers_.end()) return std::nullopt;
  return it->second;
}

}  // namespace platform::chromium
