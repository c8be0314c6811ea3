// A stand-in for Chromium at the DevTools pipe, for protocol tests: it reads
// the commands on fd 3 and answers on fd 4 with messages recorded from
// Chromium 156, in one fixed scenario (a page whose sub-frame load is
// replaced by another, -999, while the main frame has already stopped; then
// the page's icon, which it has no link for, fetched as /favicon.ico).
// Everything else in the run (the tool, GIO) is real.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <nlohmann/json.hpp>
#include <string>

#include "base/base64.h"
#include "platform/image/image.h"
#include "platform/image/png_encoder.h"

using Json = nlohmann::json;

namespace {

void emit(const Json& message) {
  std::string text = message.dump() + '\0';
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(4, data, left);
    if (n <= 0) ::_exit(1);
    data += n;
    left -= static_cast<size_t>(n);
  }
}

void event(const std::string& method, Json params, const std::string& session = "S") {
  emit({{"method", method}, {"params", std::move(params)}, {"sessionId", session}});
}

std::string solidPngBase64(int size, platform::Rgba colour) {
  auto image = platform::Image::create(size, size);
  image->fill(colour);
  std::string png = *platform::encodePng(*image);
  return *base64Encoding(ByteBuffer(png.begin(), png.end()));
}

std::string pageUrl;

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The first half of the page load, up to the main frame's stop while the
// sub-frame still loads.
void startLoading(const Json& command) {
  pageUrl = command["params"].value("url", "");
  const std::string& url = pageUrl;
  event("Page.frameStartedLoading", {{"frameId", "T"}});
  emit({{"id", command["id"]},
        {"result", {{"frameId", "T"}, {"loaderId", "L1"}}},
        {"sessionId", "S"}});
  event("Page.frameNavigated",
        {{"frame", {{"id", "T"}, {"url", url}, {"securityOrigin", "http://recorded.test"}}},
         {"type", "Navigation"}});
  event("Page.frameAttached", {{"frameId", "F"}, {"parentFrameId", "T"}});
  event("Page.frameStartedLoading", {{"frameId", "F"}});
  event("Network.requestWillBeSent", {{"requestId", "R1"},
                                      {"frameId", "F"},
                                      {"type", "Document"},
                                      {"request", {{"url", url + "inner"}}}});
  event("Page.frameStoppedLoading", {{"frameId", "T"}});  // the main frame stops first
}

// The rest, a moment later: the sub-frame's load is replaced and it stops.
void finishLoading() {
  const std::string& url = pageUrl;
  event("Network.loadingFailed", {{"requestId", "R1"},
                                  {"type", "Document"},
                                  {"canceled", true},
                                  {"errorText", "net::ERR_ABORTED"}});
  event("Network.requestWillBeSent", {{"requestId", "R1b"},
                                      {"frameId", "F"},
                                      {"type", "Document"},
                                      {"request", {{"url", url + "replacement"}}}});
  event("Network.loadingFinished", {{"requestId", "R1b"}});
  event("Page.frameStoppedLoading", {{"frameId", "F"}});
}

}  // namespace

// Messages that break the protocol's types, sent between the real ones when
// FAKE_BROWSER_MALFORMED is set: the tool must drop or survive each.
void emitMalformed() {
  for (
      const char* text : {
          R"({"id":"7","result":{}})",
          R"({"id":123456,"result":"text"})",
          R"({"id":123457,"error":[1]})",
          R"({"method":"Page.frameStartedLoading","params":[1,2],"sessionId":"S"})",
          R"({"method":"Page.frameStoppedLoading","params":{"frameId":"T"},"sessionId":5})",
          R"({"method":7,"params":{}})",
          R"({"method":"Page.frameNavigated","params":{"frame":"not an object"},"sessionId":"S"})",
          R"({"method":"Page.frameStoppedLoading","params":{"frameId":{"id":"T"}},"sessionId":"S"})",
          R"({"method":"Target.attachedToTarget","params":{"sessionId":5,"targetInfo":[]},"sessionId":"S"})",
          R"({"method":"Network.loadingFailed","params":{"requestId":["R1"],"canceled":"yes"},"sessionId":"S"})",
          R"({"method":"Fetch.authRequired","params":{"requestId":1,"request":"x"}})",
          R"(["not","an","object"])",
          R"({"unterminated":)",
      }) {
    std::string message = std::string(text) + '\0';
    if (::write(4, message.data(), message.size()) <= 0) ::_exit(1);
  }
}

int main() {
  bool malformed = std::getenv("FAKE_BROWSER_MALFORMED") != nullptr;
  int malformedRounds = 0;
  enum { Blank, Loading, Loaded } state = Blank;  // a capture before Loaded shows a white page
  int64_t finishAtMs = 0;
  std::string buffer;
  char chunk[65536];
  while (true) {
    size_t end;
    while ((end = buffer.find('\0')) == std::string::npos) {
      pollfd in{3, POLLIN, 0};
      int waitMs = state == Loading ? std::max<int64_t>(0, finishAtMs - nowMs()) : -1;
      if (::poll(&in, 1, waitMs) == 0) {
        finishLoading();
        state = Loaded;
        continue;
      }
      ssize_t n = ::read(3, chunk, sizeof chunk);
      if (n <= 0) return 0;
      buffer.append(chunk, static_cast<size_t>(n));
    }
    Json command = Json::parse(buffer.substr(0, end), nullptr, false);
    buffer.erase(0, end + 1);
    if (!command.is_object()) continue;
    std::string method = command.value("method", "");
    Json reply = {{"id", command["id"]}, {"result", Json::object()}};
    if (command.contains("sessionId")) reply["sessionId"] = command["sessionId"];
    if (method == "Target.createBrowserContext") {
      reply["result"] = {{"browserContextId", "C"}};
    } else if (method == "Target.createTarget") {
      reply["result"] = {{"targetId", "T"}};
    } else if (method == "Target.attachToTarget") {
      reply["result"] = {{"sessionId", "S"}};
    } else if (method == "Page.enable") {
      event("Page.frameStoppedLoading", {{"frameId", "T"}});  // about:blank, replayed
    } else if (method == "Page.navigate") {
      startLoading(command);
      state = Loading;
      finishAtMs = nowMs() + 300;
      continue;
    } else if (method == "DOM.getDocument") {
      reply["result"] = {{"root", {{"nodeId", 1}, {"documentURL", pageUrl}, {"baseURL", pageUrl}}}};
    } else if (method == "DOM.querySelectorAll") {
      reply["result"] = {{"nodeIds", Json::array()}};
    } else if (method == "Network.loadNetworkResource") {
      bool favicon = command["params"].value("url", "") == pageUrl + "favicon.ico";
      reply["result"] = {
          {"resource",
           {{"success", favicon}, {"httpStatusCode", favicon ? 200 : 404}, {"stream", "icon"}}}};
    } else if (method == "IO.read") {
      reply["result"] = {
          {"data", solidPngBase64(16, {0, 0, 255, 255})}, {"base64Encoded", true}, {"eof", true}};
    } else if (method == "Page.captureScreenshot") {
      platform::Rgba page =
          state == Loaded ? platform::Rgba{0, 160, 0, 255} : platform::Rgba{255, 255, 255, 255};
      reply["result"] = {{"data", solidPngBase64(700, page)}};
    } else if (method == "Browser.close") {
      emit(reply);
      return 0;
    }
    emit(reply);
    if (malformed && malformedRounds++ < 3) emitMalformed();
  }
}
