#include "platform/web/chromium/page_capture.h"
#include "base/format.h"

#include "base/base64.h"
#include "platform/system/background_work.h"
#include "platform/web/chromium/json_fields.h"
#include "platform/web/chromium/net_errors.h"

namespace platform::chromium {

PageCapture::PageCapture(double timeoutSeconds, Events events)
    : timeoutSeconds_(timeoutSeconds), events_(std::move(events)) {}

void PageCapture::add(Done done) {
  captures_[next_++].done = std::move(done);
}

void PageCapture::askAgain() {
  for (auto& [id, capture] : captures_) capture.sent = false;
}

void PageCapture::suspend() {
  life_.renew();
  for (auto& [id, capture] : captures_) {
    capture.sent = false;
    capture.timer.cancel();
  }
}

std::vector<PageCapture::Done> PageCapture::takeAll() {
  life_.renew();
  std::vector<Done> handlers;
  for (auto& [id, capture] : captures_) handlers.push_back(std::move(capture.done));
  captures_.clear();
  return handlers;
}

void PageCapture::send(const Session& session, const Shot& shot) {
  for (auto& [id, capture] : captures_) {
    if (capture.sent) continue;
    capture.sent = true;
    int captureId = id;
    int attempt = ++capture.attempt;
    if (!capture.timer.pending())
      capture.timer = Timer(timeoutSeconds_, life_.guard([this, captureId] {
        end(captureId, std::nullopt,
            events_.errorFor(netErrorCode("net::ERR_TIMED_OUT"),
                             "The page could not be captured within " +
                                 base::secondsText(timeoutSeconds_) + " (timed out)."));
      }));
    if (preparation_.empty()) {
      sendMetrics(session, shot, captureId, attempt);
      continue;
    }
    session.send("Runtime.evaluate", {{"expression", preparation_}, {"returnByValue", true}},
                 life_.guard([this, session, shot, captureId, attempt](const Json&, const Json*) {
                   if (isCurrent(captureId, attempt))
                     sendMetrics(session, shot, captureId, attempt);
                 }));
  }
}

void PageCapture::sendMetrics(const Session& session, const Shot& shot, int id, int attempt) {
  session.send("Page.getLayoutMetrics", Json::object(),
               life_.guard([this, session, shot, id, attempt](const Json& metrics, const Json*) {
                 if (isCurrent(id, attempt))
                   sendScreenshot(session, shot, id, attempt,
                                  objectField(metrics, "cssVisualViewport"));
               }));
}

bool PageCapture::isCurrent(int id, int attempt) const {
  auto it = captures_.find(id);
  return it != captures_.end() && it->second.sent && it->second.attempt == attempt;
}

void PageCapture::sendScreenshot(const Session& session, const Shot& shot, int id, int attempt,
                                 const Json& viewport) {
  Json clip = {{"x", numberField(viewport, "pageX")},
               {"y", numberField(viewport, "pageY")},
               {"width", shot.width},
               {"height", shot.height},
               {"scale", shot.side / shot.width}};
  session.send("Page.captureScreenshot",
               {{"format", "png"}, {"optimizeForSpeed", true}, {"clip", clip}},
               life_.guard([this, id, attempt](const Json& result, const Json* error) {
                 if (!isCurrent(id, attempt)) return;
                 base::ErrorValue failure = events_.errorFor(
                     -2, error ? "The page cannot be captured: " + textField(*error, "message")
                               : "The page's capture cannot be read.");
                 std::string data = textField(result, "data");
                 if (error || data.empty()) {
                   end(id, std::nullopt, failure);
                   return;
                 }
                 // Decoded off the main loop; an answer that comes back after the
                 // capture timed out or was asked again is void.
                 auto image = std::make_shared<std::optional<Image>>();
                 auto blank = std::make_shared<bool>(false);
                 runInBackground(
                     [image, blank, data = std::move(data)] {
                       *image = Image::decode(decodeBase64Text(data));
                       *blank = *image && isNearlyOneColour(**image);
                     },
                     life_.guard([this, id, attempt, image, blank, failure] {
                       decoded(id, attempt, std::move(*image), *blank, failure);
                     }));
               }));
}

void PageCapture::decoded(int id, int attempt, std::optional<Image> image, bool nearlyBlank,
                          const base::ErrorValue& failure) {
  if (!isCurrent(id, attempt)) return;
  // The page may have drawn nothing yet: it asks again, once, when its late
  // content may be there.
  if (nearlyBlank && events_.nearlyBlank) {
    captures_[id].sent = false;  // the page may send it again at once
    if (events_.nearlyBlank()) return;
    captures_[id].sent = true;
  }
  end(id, std::move(image), failure);
}

void PageCapture::end(int id, std::optional<Image> image, const base::ErrorValue& error) {
  auto it = captures_.find(id);
  if (it == captures_.end()) return;
  Done done = std::move(it->second.done);
  captures_.erase(it);
  done(std::move(image), error);
  events_.ended();
}

}  // namespace platform::chromium
