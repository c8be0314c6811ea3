/*
 * Carries text messages over an already open libsoup WebSocket and passes incoming ones to the
 * handlers given to start(). Signals from the connection drive it once start() has connected them.
 * A connection that ends by itself or floods the loop goes through fail(), which closes and then
 * reports the reason; a plain close() reports nothing. The loop source retained at construction is
 * released in close(), whose body runs once.
 */
#include "platform/web/chromium/websocket_transport.h"

#include <libsoup/soup.h>

#include "platform/system/run_loop.h"

namespace platform::chromium {

WebSocketTransport::WebSocketTransport(SoupSession* session, SoupWebsocketConnection* connection)
    : session_(session), connection_(connection) {
  soup_websocket_connection_set_max_incoming_payload_size(connection_, MAX_WEBSOCKET_MESSAGE_BYTES);
  // A connection that is open is something for the run to wait for.
  retainLoopSource();
}

// Drops one reference to each object; the constructor adds none, so the caller's references pass
// to the transport.
WebSocketTransport::~WebSocketTransport() {
  close();
  g_object_unref(connection_);
  g_object_unref(session_);
}

void WebSocketTransport::start(Handlers handlers) {
  handlers_ = std::move(handlers);
  g_signal_connect(connection_, "message", G_CALLBACK(onMessage), this);
  g_signal_connect(connection_, "error", G_CALLBACK(onError), this);
  g_signal_connect(connection_, "closed", G_CALLBACK(onClosed), this);
}

void WebSocketTransport::send(std::string message) {
  // One that is closing (its peer cut it, and the closed signal is still on
  // its way) takes nothing more; the commands are answered when it closes.
  if (closed_ || soup_websocket_connection_get_state(connection_) != SOUP_WEBSOCKET_STATE_OPEN)
    return;
  soup_websocket_connection_send_text(connection_, message.c_str());
}

void WebSocketTransport::onMessage(SoupWebsocketConnection*, int type, void* bytes, void* self) {
  auto* transport = static_cast<WebSocketTransport*>(self);
  if (transport->closed_) return;
  noteInputHandled();
  gsize size = 0;
  const char* data = static_cast<const char*>(g_bytes_get_data(static_cast<GBytes*>(bytes), &size));
  if (type != SOUP_WEBSOCKET_DATA_TEXT) return;  // DevTools speaks text
  // The first text message of a turn schedules the reset of the count, so a burst handled before
  // that deferred call runs adds up. The guard ties the call to the transport's life.
  if (transport->messagesThisTurn_++ == 0)
    deferCall(transport->life_.guard([transport] { transport->messagesThisTurn_ = 0; }));
  if (transport->messagesThisTurn_ > MAX_MESSAGES_PER_TURN) {
    transport->fail("it sent more than " + std::to_string(MAX_MESSAGES_PER_TURN) +
                    " messages faster than they could be taken");
    return;
  }
  // GLib may return null data for an empty message, and a std::string must not be built from null.
  if (transport->handlers_.message)
    transport->handlers_.message(std::string(data ? data : "", size));
}

// Only keeps the text; onClosed reports it.
void WebSocketTransport::onError(SoupWebsocketConnection*, void* error, void* self) {
  auto* transport = static_cast<WebSocketTransport*>(self);
  const GError* e = static_cast<const GError*>(error);
  transport->error_ = e && e->message ? e->message : "the connection failed";
}

void WebSocketTransport::onClosed(SoupWebsocketConnection*, void* self) {
  auto* transport = static_cast<WebSocketTransport*>(self);
  noteInputHandled();
  transport->fail(transport->error_.empty() ? "the browser closed the connection"
                                            : transport->error_);
}

void WebSocketTransport::fail(const std::string& why) {
  if (closed_) return;
  // Moved out first and called last, so the handler may destroy the transport.
  auto closed = std::move(handlers_.closed);
  close();
  if (closed) closed(why);
}

void WebSocketTransport::close() {
  if (closed_) return;
  closed_ = true;
  // Disconnected before closing, so this close does not come back through onClosed.
  g_signal_handlers_disconnect_by_data(connection_, this);
  if (soup_websocket_connection_get_state(connection_) == SOUP_WEBSOCKET_STATE_OPEN)
    soup_websocket_connection_close(connection_, SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
  releaseLoopSource();
}

}  // namespace platform::chromium
