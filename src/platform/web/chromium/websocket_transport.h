// DevTools over a WebSocket, to a browser that runs elsewhere (libsoup 3 on
// the main loop; TLS through GIO). Every message is one text frame; no
// Origin header is sent (Chromium refuses foreign origins); incoming
// messages may be as large as MAX_WEBSOCKET_MESSAGE_BYTES (screenshots are
// megabytes, libsoup's own limit 128 KiB), a larger one closes the
// connection. libsoup reads a connection until its socket has nothing more
// before it gives the main loop back, so an endpoint that sends faster than
// the run takes its messages would hold the loop (its timers, its signal
// handling) for ever: more than MAX_MESSAGES_PER_TURN messages before the
// loop has had a turn close the connection as a failure.
#pragma once

#include <memory>
#include <string>

#include "platform/system/lifeline.h"
#include "platform/web/chromium/message_transport.h"

typedef struct _SoupWebsocketConnection SoupWebsocketConnection;
typedef struct _SoupSession SoupSession;

namespace platform::chromium {

inline constexpr size_t MAX_WEBSOCKET_MESSAGE_BYTES = 64u << 20;
inline constexpr int MAX_MESSAGES_PER_TURN = 20000;

class WebSocketTransport : public MessageTransport {
 public:
  // Takes over an open connection (and the session it came from).
  WebSocketTransport(SoupSession* session, SoupWebsocketConnection* connection);
  WebSocketTransport(const WebSocketTransport&) = delete;
  WebSocketTransport& operator=(const WebSocketTransport&) = delete;
  ~WebSocketTransport() override;

  void start(Handlers handlers) override;
  void send(std::string message) override;
  void close() override;
  bool isClosed() const override { return closed_; }

 private:
  static void onMessage(SoupWebsocketConnection*, int type, void* bytes, void* self);
  static void onError(SoupWebsocketConnection*, void* error, void* self);
  static void onClosed(SoupWebsocketConnection*, void* self);
  void fail(const std::string& why);

  SoupSession* session_;
  SoupWebsocketConnection* connection_;
  Handlers handlers_;
  std::string error_;
  bool closed_ = false;
  int messagesThisTurn_ = 0;  // since the main loop last had a turn
  Lifeline life_;
};

}  // namespace platform::chromium
