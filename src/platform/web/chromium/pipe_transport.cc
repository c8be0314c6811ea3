#include "platform/web/chromium/pipe_transport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform::chromium {

PipeTransport::PipeTransport(UniqueFd readFd, UniqueFd writeFd)
    : readFd_(std::move(readFd)), writeFd_(std::move(writeFd)) {
  for (int fd : {readFd_.get(), writeFd_.get()})
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

PipeTransport::~PipeTransport() {
  close();
}

void PipeTransport::start(Handlers handlers) {
  handlers_ = std::move(handlers);
  if (!closed_ && readFd_) readWatch_ = FdWatch(readFd_.get(), false, [this] { onReadable(); });
}

void PipeTransport::send(std::string message) {
  if (closed_) return;
  outgoing_ += message;
  outgoing_ += '\0';
  flushWrites();
}

void PipeTransport::flushWrites() {
  while (!outgoing_.empty() && !closed_) {
    ssize_t n = ::write(writeFd_.get(), outgoing_.data(), outgoing_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      fail("the browser exited");
      return;
    }
    outgoing_.erase(0, static_cast<size_t>(n));
  }
  if (closed_ || outgoing_.empty())
    writeWatch_.remove();
  else if (!writeWatch_.active())
    writeWatch_ = FdWatch(writeFd_.get(), true, [this] { flushWrites(); });
}

void PipeTransport::onReadable() {
  char buffer[1 << 16];
  // At most this much a turn (see above).
  constexpr int MOST_READS = 16;
  for (int reads = 0; reads < MOST_READS && !closed_; ++reads) {
    ssize_t n = ::read(readFd_.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      fail("the browser exited");
      return;
    }
    receive(buffer, static_cast<size_t>(n));
  }
}

void PipeTransport::receive(const char* data, size_t length) {
  framer_.append(data, length);
  while (!closed_) {
    auto message = framer_.next();
    if (!message) break;
    if (message->cut) {
      if (handlers_.cut) handlers_.cut(message->text);
    } else if (handlers_.message) {
      handlers_.message(std::move(message->text));
    }
  }
}

void PipeTransport::fail(const std::string& why) {
  if (closed_) return;
  auto closed = std::move(handlers_.closed);
  close();
  if (closed) closed(why);
}

void PipeTransport::close() {
  if (closed_) return;
  closed_ = true;  // the handlers stay: one may be running
  readWatch_.remove();
  writeWatch_.remove();
  readFd_.reset();
  writeFd_.reset();
}

}  // namespace platform::chromium
