/*
 * Keeps the requests in flight and one waiting callback; each counted start or end and each new
 * callback leads to changed(), which calls back, sets a timer or leaves it to the next event.
 */
#include "platform/web/chromium/network_quiet.h"

#include <chrono>

#include "platform/web/chromium/json_fields.h"

namespace platform::chromium {

namespace {
double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void NetworkQuiet::handleNetworkEvent(const std::string& method, const Json& params,
                                      const std::string& sessionId) {
  std::string request = sessionId + "/" + textField(params, "requestId");
  if (method == "Network.requestWillBeSent") {
    inFlight_.insert(request);  // a redirect keeps its request's id
  } else if (method == "Network.loadingFinished" || method == "Network.loadingFailed") {
    // An end whose start was not seen does not restart the quiet time.
    if (!inFlight_.erase(request)) return;
  } else {
    return;
  }
  lastActivity_ = now();
  changed();
}

void NetworkQuiet::whenQuiet(std::function<void()> then) {
  then_ = std::move(then);
  changed();
}

void NetworkQuiet::cancel() {
  then_ = nullptr;
  timer_.cancel();
}

void NetworkQuiet::changed() {
  timer_.cancel();
  if (!then_ || !inFlight_.empty()) return;
  // Last activity at 10.0 and now 10.2 leave 0.3 seconds.
  double left = lastActivity_ + QUIET_SECONDS - now();
  if (left <= 0) {
    // Emptied before the call, so a whenQuiet made from inside it is kept.
    auto then = std::move(then_);
    then_ = nullptr;
    then();
    return;
  }
  timer_ = Timer(left, life_.guard([this] { changed(); }));
}

}  // namespace platform::chromium
