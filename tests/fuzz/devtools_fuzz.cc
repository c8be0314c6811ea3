// libFuzzer target for the handling of browser messages: NUL-separated
// messages go into a DevToolsConnection, whose replies answer the commands
// of a favicon lookup (ids 1, 2, ... in the order it sends them) and whose
// events are read field by field as the pages read them. Built with
// -DSNAPGLYPH_FUZZ=ON and clang; run by hand, e.g.
//   build-fuzz/tests/fuzz/devtools_fuzz -max_total_time=60
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/web/chromium/devtools_connection.h"
#include "platform/web/chromium/favicon_loader.h"
#include "platform/web/chromium/json_fields.h"
#include "platform/web/chromium/pipe_transport.h"

using namespace platform::chromium;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return 0;
  int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  {
    auto owned =
        std::make_unique<PipeTransport>(platform::UniqueFd(pipeEnds[0]), platform::UniqueFd(sink));
    PipeTransport& pipe = *owned;
    DevToolsConnection connection(
        std::move(owned),
        [](const std::string& method, const Json& params, const std::string&) {
          // What the page's handlers read of the events they take.
          (void)method;
          for (const char* key : {"frameId", "requestId", "sessionId", "type", "errorText"})
            (void)textField(params, key);
          (void)textField(objectField(params, "frame"), "id");
          (void)textField(objectField(params, "request"), "url");
          (void)textField(objectField(params, "targetInfo"), "type");
          (void)boolField(params, "canceled");
          (void)intField(objectField(params, "response"), "status");
        },
        [](const std::string&) {}, [](const std::string&) {});
    FaviconCache cache;
    FaviconLoader loader(Session(connection, "S"), cache, "F", [](SharedImage) {});
    loader.start();
    // In two reads, as from the pipe: framing, the request-body filter and
    // the messages.
    pipe.receive(reinterpret_cast<const char*>(data), size / 2);
    pipe.receive(reinterpret_cast<const char*>(data) + size / 2, size - size / 2);
    pipe.receive("", 1);
  }
  ::close(pipeEnds[1]);
  return 0;
}
