// Splits the byte stream of Chromium's --remote-debugging-pipe into messages:
// each message is one JSON text followed by a NUL byte (which JSON text
// never holds). Reads may carry part of a message or many messages. The
// stream is outside input: a message may not grow past maxMessageBytes.
// Of one that does only its first HEAD_BYTES are kept, the rest is skipped
// up to its end, and it comes out marked as cut; a stream that never ends
// its message costs no more than that.
#pragma once

#include <optional>
#include <string>

namespace platform::chromium {

// The largest message taken whole. A capture (at most 700 x 700 pixels as
// PNG, in base64) and a piece of an icon are far smaller; what a page sends
// in its requests, reported with them, can be anything.
inline constexpr size_t MAX_MESSAGE_BYTES = 16u << 20;

class MessageFramer {
 public:
  static constexpr size_t HEAD_BYTES = 64 * 1024;

  explicit MessageFramer(size_t maxMessageBytes = MAX_MESSAGE_BYTES)
      : maxMessageBytes_(maxMessageBytes) {}

  void append(const char* data, size_t length);

  struct Message {
    std::string text;
    bool cut = false;  // only the first HEAD_BYTES of a message that was too large
  };
  // The next complete message, or absent until more bytes arrive.
  std::optional<Message> next();

  // Bytes of an unfinished message still held.
  size_t pendingBytes() const { return buffer_.size() - start_; }

 private:
  size_t maxMessageBytes_;
  std::string buffer_;
  size_t start_ = 0;
  bool skipping_ = false;  // inside a message that was too large
  std::string head_;       // its first bytes
  std::optional<std::string> cutReady_;
};

}  // namespace platform::chromium
