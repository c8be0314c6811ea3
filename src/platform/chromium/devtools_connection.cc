/*
 * Carries JSON messages, each ended by a NUL byte, over two non-blocking pipes. send() files the
 * reply handler under a new id and writes what the pipe takes; a watch sends the rest later.
 * Incoming bytes pass through the framer to handleMessage(), which calls the handler filed under
 * the id or passes an event on. A read or write failure leads to close(), which answers everything
 * still pending.
 */
#include "platform/chromium/devtools_connection.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace platform::chromium {

DevToolsConnection::DevToolsConnection(UniqueFd readFd, UniqueFd writeFd, EventHandler onEvent,
                                       std::function<void()> onClosed)
    : readFd_(std::move(readFd)),
      writeFd_(std::move(writeFd)),
      onEvent_(std::move(onEvent)),
      onClosed_(std::move(onClosed)) {
  for (int fd : {readFd_.get(), writeFd_.get()})
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  readWatch_ = FdWatch(readFd_.get(), false, [this] { onReadable(); });
}

DevToolsConnection::~DevToolsConnection() {
  // Cleared first so that the owner is not called back during destruction; pending replies still
  // get their error.
  onClosed_ = nullptr;
  close();
}

void DevToolsConnection::send(const std::string& method, Json params, const std::string& sessionId,
                              ReplyHandler reply) {
  if (closed_) {
    if (reply) {
      Json error = {{"message", "connection closed"}};
      // Deferred, so that on this path the reply runs after send() has returned.
      deferCall([reply, error] { reply(Json::object(), &error); });
    }
    return;
  }
  int64_t id = nextId_++;
  Json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (!sessionId.empty()) message["sessionId"] = sessionId;
  // Filed before writing: if the write fails, close() finds this command among the pending ones
  // and answers it.
  if (reply) pending_[id] = std::move(reply);
  // Invalid UTF-8 is replaced; by default dump() would throw.
  outgoing_ += message.dump(-1, ' ', false, Json::error_handler_t::replace);
  outgoing_ += '\0';
  flushWrites();
}

void DevToolsConnection::flushWrites() {
  while (!outgoing_.empty() && !closed_) {
    ssize_t n = ::write(writeFd_.get(), outgoing_.data(), outgoing_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      close();
      return;
    }
    // A pipe may take only part: if 65536 of 70000 bytes go out, 4464 stay queued in order.
    outgoing_.erase(0, static_cast<size_t>(n));
  }
  // The write watch exists only while bytes wait, because a writable pipe would otherwise keep
  // waking the main loop.
  if (outgoing_.empty())
    writeWatch_.remove();
  else if (!writeWatch_.active())
    writeWatch_ = FdWatch(writeFd_.get(), true, [this] { onWritable(); });
}

void DevToolsConnection::onWritable() {
  flushWrites();
}

void DevToolsConnection::onReadable() {
  char buffer[1 << 16];
  while (!closed_) {
    ssize_t n = ::read(readFd_.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      close();
      return;
    }
    framer_.append(buffer, static_cast<size_t>(n));
    while (auto message = framer_.next()) {
      handleMessage(*message);
      // A handler may have closed the connection, so the remaining framed messages are dropped.
      if (closed_) return;
    }
  }
}

void DevToolsConnection::handleMessage(const std::string& text) {
  Json message = Json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return;
  if (auto id = message.find("id"); id != message.end() && id->is_number_integer()) {
    auto it = pending_.find(id->get<int64_t>());
    if (it == pending_.end()) return;
    ReplyHandler reply = std::move(it->second);
    // Removed before the call, because the handler may itself send commands or close the
    // connection and so change pending_.
    pending_.erase(it);
    static const Json empty = Json::object();
    auto result = message.find("result");
    auto error = message.find("error");
    reply(result != message.end() ? *result : empty, error != message.end() ? &*error : nullptr);
    return;
  }
  auto method = message.find("method");
  if (method == message.end() || !method->is_string() || !onEvent_) return;
  static const Json noParams = Json::object();
  auto params = message.find("params");
  std::string sessionId = message.value("sessionId", "");
  onEvent_(method->get<std::string>(), params != message.end() ? *params : noParams, sessionId);
}

void DevToolsConnection::close() {
  if (closed_) return;
  closed_ = true;
  // Watches go before their descriptors, whose numbers the system may reuse once closed.
  readWatch_.remove();
  writeWatch_.remove();
  readFd_.reset();
  writeFd_.reset();
  // Moved to a local so that handlers can call send() during the loop; closed_ is already set, so
  // such commands get a deferred error.
  auto pending = std::move(pending_);
  pending_.clear();
  Json error = {{"message", "connection closed"}};
  for (auto& [id, reply] : pending) reply(Json::object(), &error);
  if (onClosed_) onClosed_();
}

}  // namespace platform::chromium
