#include "platform/web/chromium/message_framer.h"

namespace platform::chromium {

std::optional<std::string> MessageFramer::next() {
  size_t end = buffer_.find('\0', start_);
  if (end == std::string::npos) {
    // Drop what has been consumed so the buffer does not grow without end.
    if (start_ > 0) {
      buffer_.erase(0, start_);
      start_ = 0;
    }
    return std::nullopt;
  }
  std::string message = buffer_.substr(start_, end - start_);
  start_ = end + 1;
  return message;
}

}  // namespace platform::chromium
