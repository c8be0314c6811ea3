/*
 * Builds the addresses of a self-update by adding a query or a file name to one site prefix. Each
 * finished address passes through URLWithString, so a malformed one comes back absent and the
 * caller sees no URL at all.
 */
#include "update/update_provider.h"

#include "base/format.h"
#include "base/str_concat.h"
#include "platform/net/http_client.h"

namespace update {

using Text = std::optional<std::string>;

std::optional<URL> URLWithString(const std::optional<std::string>& text) {
  if (!text || !platform::isValidAbsoluteURL(*text)) return std::nullopt;
  return *text;
}

// The three install notifications fall to the default, so the controller skips them; a subclass
// that overrides one must also offer it here.
bool DVCLIAutoUpdaterDelegate::offers(Operation operation) const {
  switch (operation) {
    case Operation::AppSiteURLPrefix:
    case Operation::LatestVersionCheckURL:
    case Operation::LatestVersionInfoWebURL:
    case Operation::ReleaseNotesHTMLURL:
    case Operation::LatestVersionZIPURL:
    case Operation::CommandToRunInstaller:
      return true;
    default:
      return false;
  }
}

std::string DVCLIAutoUpdaterDelegate::appSiteURLPrefix() {
  return *strConcat<std::string>(updateSiteBaseURL_, {Text("/"), Text(appName_), Text("/")});
}

std::optional<URL> DVCLIAutoUpdaterDelegate::latestVersionCheckURLWithCurrentVersion(
    const std::string&) {
  return URLWithString(strConcat<std::string>(appSiteURLPrefix(), {Text("?versioncheck=y")}));
}

std::optional<URL> DVCLIAutoUpdaterDelegate::latestVersionInfoWebURLWithCurrentVersion(
    const std::string& current, const std::string&) {
  return URLWithString(
      strConcat<std::string>(appSiteURLPrefix(), {Text("?currentversion="), Text(current)}));
}

std::optional<URL> DVCLIAutoUpdaterDelegate::releaseNotesHTMLURLWithCurrentVersion(
    const std::string& current, const std::string&) {
  // Only the running version goes into the query; the latest one is ignored.
  return URLWithString(strConcat<std::string>(
      appSiteURLPrefix(), {Text("?whatschanged=y&currentversion="), Text(current)}));
}

std::optional<URL> DVCLIAutoUpdaterDelegate::latestVersionZIPURLWithCurrentVersion(
    const std::string&, const std::string& latest) {
  // For snapGlyph and version 2.1 this gives "2.1/snapGlyph-v2.1.zip". SelfInstall::verify()
  // builds the same form of file name by itself for the signature check, so the two must change
  // together.
  std::string file = formatString("%@/%@-v%@.zip", {latest, appName_, latest});
  return URLWithString(strConcat<std::string>(appSiteURLPrefix(), {Text(file)}));
}

}  // namespace update
