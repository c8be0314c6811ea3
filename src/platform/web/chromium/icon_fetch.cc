#include "platform/web/chromium/icon_fetch.h"

#include "base/base64.h"
#include "platform/image/favicon_decoder.h"
#include "platform/net/url.h"
#include "platform/web/chromium/json_fields.h"

namespace platform::chromium {

namespace {
constexpr int READ_PIECE_BYTES = 1024 * 1024;
}

bool isTransientCommandError(const Json& error) {
  return isConnectionClosedError(error) ||
         textField(error, "message").find("Session with given id not found") != std::string::npos;
}

std::shared_ptr<IconFetch> IconFetch::start(CommandChannel& channel, const std::string& sessionId,
                                            const std::string& frameId, const std::string& url,
                                            FaviconCache::FetchDone done) {
  auto fetch = std::make_shared<IconFetch>(channel, sessionId, std::move(done));
  fetch->begin(frameId, url);
  return fetch;
}

IconFetch::IconFetch(CommandChannel& channel, std::string sessionId, FaviconCache::FetchDone done)
    : channel_(channel), sessionId_(std::move(sessionId)), done_(std::move(done)) {}

void IconFetch::begin(const std::string& frameId, const std::string& url) {
  // A slow icon server counts as one without an icon, for the rest of the run.
  timer_ = Timer(ICON_FETCH_SECONDS, life_.guard([this] { finish(nullptr, true); }));
  channel_.send("Network.loadNetworkResource",
                {{"frameId", frameId},
                 {"url", url},
                 {"options", {{"disableCache", false}, {"includeCredentials", true}}}},
                sessionId_, life_.guard([this](const Json& result, const Json* error) {
                  onResource(result, error);
                }));
}

void IconFetch::onResource(const Json& result, const Json* error) {
  if (finished_) return;
  if (error) {
    finish(nullptr, !isTransientCommandError(*error));
    return;
  }
  const Json& resource = objectField(result, "resource");
  int status = intField(resource, "httpStatusCode", 200);
  stream_ = textField(resource, "stream");
  if (!boolField(resource, "success") || status < 200 || status >= 300 || stream_.empty()) {
    finish(nullptr, true);
    return;
  }
  readMore();
}

void IconFetch::readMore() {
  channel_.send(
      "IO.read", {{"handle", stream_}, {"size", READ_PIECE_BYTES}}, sessionId_,
      life_.guard([this](const Json& result, const Json* error) { onRead(result, error); }));
}

void IconFetch::onRead(const Json& result, const Json* error) {
  if (finished_) return;
  if (error) {
    finish(nullptr, !isTransientCommandError(*error));
    return;
  }
  std::string data = textField(result, "data");
  bytes_ += boolField(result, "base64Encoded") ? decodeBase64Text(data) : data;
  if (bytes_.size() > MAX_ICON_BYTES) {
    finish(nullptr, true);
    return;
  }
  if (!boolField(result, "eof") && !data.empty()) {
    readMore();
    return;
  }
  // Decoded off the main loop, bounded (the fetch's own bound goes on).
  std::string bytes = std::move(bytes_);
  bytes_.clear();
  decodeFaviconInBackground(std::move(bytes), life_.guard([this](std::optional<Image> icon) {
    finish(icon ? std::make_shared<const Image>(std::move(*icon)) : nullptr, true);
  }));
}

void IconFetch::finish(SharedImage icon, bool keep) {
  if (finished_) return;
  finished_ = true;
  timer_.cancel();
  bytes_.clear();
  bytes_.shrink_to_fit();
  if (!stream_.empty()) channel_.send("IO.close", {{"handle", stream_}}, sessionId_);
  auto done = std::move(done_);
  if (done) done(std::move(icon), keep);
}

}  // namespace platform::chromium
