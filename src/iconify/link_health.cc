#include "iconify/link_health.h"

#include <cstdlib>
#include <ctime>
#include <sstream>

#include "platform/desktop/custom_icon_store.h"
#include "platform/net/site.h"

namespace iconify {

std::string causeWords(const std::string& cause, int code) {
  if (cause == "no-such-host") return "no such host";
  if (cause == "refused") return "refused";
  if (cause == "reset") return "connection reset";
  if (cause == "certificate") return "certificate not valid";
  if (cause == "not-found") return "not found (404)";
  if (cause == "gone") return "gone (410)";
  if (cause == "server-error") return "server error (" + std::to_string(code) + ")";
  return cause;  // "moved" says itself
}

namespace {

DeadLink deadLink(const std::string& cause, int code = 0) {
  return DeadLink{cause, code, causeWords(cause, code), cause == "server-error"};
}

}  // namespace

std::optional<DeadLink> deadLinkOfFailure(const std::string& errorName) {
  if (errorName == "net::ERR_NAME_NOT_RESOLVED") return deadLink("no-such-host");
  if (errorName == "net::ERR_CONNECTION_REFUSED") return deadLink("refused");
  // A reset that meets the request as it is written is told as a socket no
  // longer connected (seen with a server that resets every connection).
  if (errorName == "net::ERR_CONNECTION_RESET" || errorName == "net::ERR_SOCKET_NOT_CONNECTED")
    return deadLink("reset");
  // Every certificate error the engine names begins so (name, date,
  // authority, revoked, weak key, ...).
  if (errorName.rfind("net::ERR_CERT_", 0) == 0) return deadLink("certificate");
  return std::nullopt;
}

std::optional<DeadLink> deadLinkOfAnswer(int status, const std::string& requestedURL,
                                         const std::string& landedURL) {
  if (status == 404) return deadLink("not-found", 404);
  if (status == 410) return deadLink("gone", 410);
  if (status >= 500 && status <= 599) return deadLink("server-error", status);
  if (status < 200 || status > 299) return std::nullopt;
  // Moved: only a deep address that lands on another site's front page. A
  // site that sends its old pages to its own front page, or one address to
  // another site's page, keeps it alive.
  auto from = platform::urlSiteDomain(requestedURL), to = platform::urlSiteDomain(landedURL);
  if (from && to && *from != *to && !platform::isFrontPage(requestedURL) &&
      platform::isFrontPage(landedURL))
    return deadLink("moved");
  return std::nullopt;
}

std::string linkCheckRecord(const LinkCheck& check) {
  return check.state + "\t" + check.cause + "\t" + std::to_string(check.code) + "\t" +
         std::to_string(check.checkedAt);
}

std::optional<LinkCheck> parseLinkCheckRecord(const std::string& record) {
  std::istringstream in(record);
  LinkCheck check;
  std::string code, when;
  if (!std::getline(in, check.state, '\t') || !std::getline(in, check.cause, '\t') ||
      !std::getline(in, code, '\t') || !std::getline(in, when))
    return std::nullopt;
  if (check.state != "dead" && check.state != "alive" && check.state != "unknown")
    return std::nullopt;
  auto number = [](const std::string& text, long long& out) {
    char* end = nullptr;
    out = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && end && *end == '\0';
  };
  long long status = 0;
  if (!number(code, status) || !number(when, check.checkedAt)) return std::nullopt;
  check.code = static_cast<int>(status);
  return check;
}

bool recordLinkCheck(const std::string& path, const std::string& state, const std::string& cause,
                     int code) {
  LinkCheck check{state, cause, code, static_cast<long long>(std::time(nullptr))};
  return platform::setFileMetadataText(path, LINK_CHECK_RECORD, linkCheckRecord(check));
}

std::optional<LinkCheck> lastLinkCheck(const std::string& path) {
  auto record = platform::fileMetadataText(path, LINK_CHECK_RECORD);
  return record ? parseLinkCheckRecord(*record) : std::nullopt;
}

}  // namespace iconify
