// The DevTools pipe of a browser of the run's own (--remote-debugging-pipe):
// messages are JSON texts each ended by a NUL byte, framed and bounded by a
// MessageFramer. Reads happen a bounded amount a turn of the main loop, so a
// browser that never stops writing does not keep it from signals and timers.
#pragma once

#include <string>

#include "platform/system/run_loop.h"
#include "platform/system/unique_fd.h"
#include "platform/web/chromium/message_framer.h"
#include "platform/web/chromium/message_transport.h"

namespace platform::chromium {

class PipeTransport : public MessageTransport {
 public:
  PipeTransport(UniqueFd readFd, UniqueFd writeFd);
  PipeTransport(const PipeTransport&) = delete;
  PipeTransport& operator=(const PipeTransport&) = delete;
  ~PipeTransport() override;

  void start(Handlers handlers) override;
  void send(std::string message) override;
  void close() override;
  bool isClosed() const override { return closed_; }

  // Takes bytes as read from the pipe (framed into messages); the reader
  // calls it, and the fuzzing target.
  void receive(const char* data, size_t length);

 private:
  void onReadable();
  void flushWrites();
  void fail(const std::string& why);

  UniqueFd readFd_, writeFd_;
  Handlers handlers_;
  MessageFramer framer_;
  std::string outgoing_;
  FdWatch readWatch_, writeWatch_;
  bool closed_ = false;
};

}  // namespace platform::chromium
