// Splits the byte stream of Chromium's --remote-debugging-pipe into messages:
// each message is one JSON text followed by a NUL byte. Reads may carry part
// of a message or many messages.
#pragma once

#include <optional>
#include <string>

namespace platform::chromium {

class MessageFramer {
 public:
  void append(const char* data, size_t length) { buffer_.append(data, length); }

  // The next complete message, or absent until more bytes arrive.
  std::optional<std::string> next();

  // Bytes of an unfinished message still held.
  size_t pendingBytes() const { return buffer_.size() - start_; }

 private:
  std::string buffer_;
  size_t start_ = 0;
};

}  // namespace platform::chromium
