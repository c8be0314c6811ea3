#include "platform/web/chromium/message_framer.h"

#include <cstring>

namespace platform::chromium {

void MessageFramer::append(const char* data, size_t length) {
  if (skipping_) {
    const void* end = std::memchr(data, '\0', length);
    if (!end) return;  // still inside the message that was too large
    size_t skipped = static_cast<const char*>(end) - data + 1;
    skipping_ = false;
    cutReady_ = std::move(head_);
    head_.clear();
    data += skipped;
    length -= skipped;
  }
  buffer_.append(data, length);
}

std::optional<MessageFramer::Message> MessageFramer::next() {
  if (cutReady_) {
    Message cut{std::move(*cutReady_), true};
    cutReady_.reset();
    return cut;
  }
  size_t end = buffer_.find('\0', start_);
  if (end == std::string::npos) {
    if (pendingBytes() > maxMessageBytes_) {
      head_ = buffer_.substr(start_, HEAD_BYTES);
      skipping_ = true;
      buffer_.clear();
    } else if (start_ > 0) {
      // Drop what has been consumed so the buffer does not grow without end.
      buffer_.erase(0, start_);
    }
    start_ = 0;
    return std::nullopt;
  }
  if (start_ == 0 && end >= HEAD_BYTES) {
    // A large message at the start of the buffer (where one is, once its
    // beginning was read): the buffer becomes the message, and only what
    // follows it is copied.
    std::string message = std::move(buffer_);
    buffer_.assign(message, end + 1);
    message.resize(end);
    return Message{std::move(message), false};
  }
  std::string message = buffer_.substr(start_, end - start_);
  start_ = end + 1;
  return Message{std::move(message), false};
}

}  // namespace platform::chromium
