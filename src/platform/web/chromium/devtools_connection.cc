/*
 * Carries commands and events between the program and one browser over a message transport. A
 * command with a reply handler is filed in pending_ under a fresh id; an incoming message is
 * stripped, parsed and type-checked, then goes to the handler waiting for its id or, without an
 * id, to the event handler. Closing takes effect once, whether the owner or the transport starts
 * it, and leaves later commands to be answered with an error.
 */
#include "platform/web/chromium/devtools_connection.h"

#include "platform/web/chromium/message_framer.h"
#include "platform/web/chromium/request_bodies.h"

namespace platform::chromium {

namespace {

// A static object, so the reference handed to a handler never points at a temporary.
const Json& emptyObject() {
  static const Json empty = Json::object();
  return empty;
}

// Answers a reply handler with an error from the main loop.
void answerLater(CommandChannel::ReplyHandler reply, const std::string& message) {
  // Deferred so that a caller of send() or close() is not re-entered by its own reply handler
  // before the call returns.
  deferCall([reply = std::move(reply), message] {
    Json error = {{"message", message}};
    reply(emptyObject(), &error);
  });
}

// Whether the member, when present, has the type the protocol gives it.
bool absentOr(const Json& message, const char* key, bool (Json::*isType)() const noexcept) {
  // A member that is present but null fails the check: "params": null makes an event malformed,
  // while leaving params out does not.
  auto it = message.find(key);
  return it == message.end() || ((*it).*isType)();
}

// Both the text sent to handlers and the mark isConnectionClosedError() compares with, so the two
// must stay the same constant.
constexpr const char* CONNECTION_CLOSED = "connection closed";

}  // namespace

bool isConnectionClosedError(const Json& error) {
  auto message = error.find("message");
  return error.is_object() && message != error.end() && message->is_string() &&
         message->get<std::string>() == CONNECTION_CLOSED;
}

DevToolsConnection::DevToolsConnection(std::unique_ptr<MessageTransport> transport,
                                       EventHandler onEvent,
                                       std::function<void(const std::string&)> onClosed,
                                       NoteHandler onNote)
    : transport_(std::move(transport)),
      onEvent_(std::move(onEvent)),
      onClosed_(std::move(onClosed)),
      onNote_(std::move(onNote)) {
  // Started in the body, once the members are initialised, because these callbacks use them.
  transport_->start({[this](std::string message) { handleMessage(std::move(message)); },
                     [this](const std::string& head) {
                       if (onCut_) onCut_(head);
                       // The shift turns bytes into MiB: 67108864 >> 20 gives 64.
                       drop("larger than " + std::to_string(MAX_MESSAGE_BYTES >> 20) + " MiB",
                            head);
                     },
                     [this](const std::string& why) { close(why); }});
}

DevToolsConnection::~DevToolsConnection() {
  // Cleared before close(), which would otherwise call onClosed_ and queue error replies while the
  // connection is being destroyed.
  onClosed_ = nullptr;
  pending_.clear();
  close();
}

void DevToolsConnection::send(const std::string& method, Json params, const std::string& sessionId,
                              ReplyHandler reply) {
  if (closed_) {
    if (reply) answerLater(std::move(reply), CONNECTION_CLOSED);
    return;
  }
  int64_t id = nextId_++;
  Json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (!sessionId.empty()) message["sessionId"] = sessionId;
  // Filed before the message goes out, so that a reply can't arrive ahead of its handler.
  if (reply) pending_[id] = std::move(reply);
  // Invalid UTF-8, say from a page's URL, is replaced with U+FFFD; the default setting would
  // throw.
  transport_->send(message.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void DevToolsConnection::drop(const std::string& why, const std::string& text) {
  if (onNote_)
    onNote_("dropped a browser message (" + why +
            "): " + (text.size() > 200 ? text.substr(0, 200) + "..." : text));
}

void DevToolsConnection::handleMessage(std::string raw) {
  std::string text = withoutRequestBodies(std::move(raw));
  Json message = Json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) {
    drop("not a JSON object", text);
    return;
  }
  if (!absentOr(message, "sessionId", &Json::is_string)) {
    drop("sessionId is not text", text);
    return;
  }
  std::string sessionId = message.value("sessionId", "");
  if (auto id = message.find("id"); id != message.end()) {
    if (!id->is_number_integer() || !absentOr(message, "result", &Json::is_object) ||
        !absentOr(message, "error", &Json::is_object)) {
      drop("malformed reply", text);
      return;
    }
    auto it = pending_.find(id->get<int64_t>());
    // Commands sent without a handler have no entry, so their replies end here without a note.
    if (it == pending_.end()) return;
    // Taken out of pending_ before the call, since the handler may send commands or close the
    // connection, and both change the map.
    ReplyHandler reply = std::move(it->second);
    pending_.erase(it);
    auto result = message.find("result");
    auto error = message.find("error");
    // Both arguments may point into message, so a handler must copy what it wants to keep after it
    // returns.
    reply(result != message.end() ? *result : emptyObject(),
          error != message.end() ? &*error : nullptr);
    return;
  }
  auto method = message.find("method");
  if (method == message.end() || !method->is_string() ||
      !absentOr(message, "params", &Json::is_object)) {
    drop("malformed event", text);
    return;
  }
  if (!onEvent_) return;
  auto params = message.find("params");
  onEvent_(method->get<std::string>(), params != message.end() ? *params : emptyObject(),
           sessionId);
}

void DevToolsConnection::close(const std::string& why) {
  if (closed_) return;
  // Set before the transport is closed, so a close reported back from there returns at the check
  // above.
  closed_ = true;
  transport_->close();
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& [id, reply] : pending) answerLater(std::move(reply), CONNECTION_CLOSED);
  if (onClosed_) onClosed_(why);
}

}  // namespace platform::chromium
