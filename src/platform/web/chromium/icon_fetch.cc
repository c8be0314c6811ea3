/*
 * Loads one icon as a chain of asynchronous steps: begin asks the browser for the resource,
 * onResource takes the stream handle from the answer, readMore and onRead alternate until the body
 * ends, and a background decode makes the image. Failures, the time limit and success all end in
 * finish, which reports once. Its keep flag is false only for an error that Session::gone
 * recognises.
 */
#include "platform/web/chromium/icon_fetch.h"

#include "base/base64.h"
#include "platform/image/favicon_decoder.h"
#include "platform/net/url.h"
#include "platform/web/chromium/json_fields.h"

namespace platform::chromium {

namespace {
// A full piece is about 1.4 million characters in base64, well under the 16 MiB that MessageFramer
// takes whole.
constexpr int READ_PIECE_BYTES = 1024 * 1024;
}

std::shared_ptr<IconFetch> IconFetch::start(const Session& session, const std::string& frameId,
                                            const std::string& url, FaviconCache::FetchDone done) {
  auto fetch = std::make_shared<IconFetch>(session, std::move(done));
  fetch->begin(frameId, url);
  return fetch;
}

IconFetch::IconFetch(Session session, FaviconCache::FetchDone done)
    : session_(std::move(session)), done_(std::move(done)) {}

void IconFetch::begin(const std::string& frameId, const std::string& url) {
  // A slow icon server counts as one without an icon, for the rest of the run.
  timer_ = Timer(ICON_FETCH_SECONDS, life_.guard([this] { finish(nullptr, true); }));
  session_.send(
      "Network.loadNetworkResource",
      {{"frameId", frameId},
       {"url", url},
       {"options", {{"disableCache", false}, {"includeCredentials", true}}}},
      life_.guard([this](const Json& result, const Json* error) { onResource(result, error); }));
}

void IconFetch::onResource(const Json& result, const Json* error) {
  if (finished_) return;
  if (error) {
    finish(nullptr, !Session::gone(*error));
    return;
  }
  const Json& resource = objectField(result, "resource");
  // An answer without a status code reads as 200, which leaves the success flag and the stream to
  // decide.
  int status = intField(resource, "httpStatusCode", 200);
  // Stored before the checks, so that finish also closes the stream of a refused answer, such as a
  // 404 with a body.
  stream_ = textField(resource, "stream");
  if (!boolField(resource, "success") || status < 200 || status >= 300 || stream_.empty()) {
    finish(nullptr, true);
    return;
  }
  readMore();
}

void IconFetch::readMore() {
  session_.send(
      "IO.read", {{"handle", stream_}, {"size", READ_PIECE_BYTES}},
      life_.guard([this](const Json& result, const Json* error) { onRead(result, error); }));
}

void IconFetch::onRead(const Json& result, const Json* error) {
  if (finished_) return;
  if (error) {
    finish(nullptr, !Session::gone(*error));
    return;
  }
  std::string data = textField(result, "data");
  bytes_ += boolField(result, "base64Encoded") ? decodeBase64Text(data) : data;
  // Checked after the append: a body of exactly 4 MiB passes, one byte more ends the fetch.
  if (bytes_.size() > MAX_ICON_BYTES) {
    finish(nullptr, true);
    return;
  }
  // An empty piece counts as the end even without eof; otherwise a stream that yields nothing
  // would be read over and over until the timer fires.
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
  if (!stream_.empty()) session_.send("IO.close", {{"handle", stream_}});
  // Moved to a local and called last, so the call touches no member if the callback drops this
  // object.
  auto done = std::move(done_);
  if (done) done(std::move(icon), keep);
}

}  // namespace platform::chromium
