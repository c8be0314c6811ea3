/*
 * Asks the update server for its latest version, compares it with the running one and offers the
 * user a menu on the console. The delegate supplies the URLs, and the version itself comes from a
 * response header. checkForUpdatesWithUI drives this: it stores the answer in latestVersionStr_,
 * which has to be set before autoUpdateSelfFromURL is called, and leaves the menu after one
 * action. An absent version means either failure or nothing newer, and the error value tells the
 * two apart.
 */
#include "update/dvcli_auto_updater.h"

#include <unistd.h>
#include <cctype>
#include <cerrno>

#include "base/console.h"
#include "base/internal_inconsistency.h"
#include "base/reason.h"
#include "platform/desktop/workspace.h"
#include "platform/net/http_client.h"
#include "update/server_text.h"
#include "update/version_number.h"

namespace update {

using Operation = DVCLIAutoUpdaterProvider::Operation;

namespace {
// The domain must not be empty: checkForUpdatesWithUI recognises a failure by it.
base::ErrorValue updateError(const std::string& description) {
  return base::ErrorValue{AUTO_UPDATE_ERROR_DOMAIN, 0, description, {}};
}
}  // namespace

DVCLIAutoUpdater::DVCLIAutoUpdater(const std::string& appName, const std::string& currentVersionStr)
    : sgrConverter_(std::make_shared<text::SgrConverter>()),
      versionCheckHeaderName_("Durazizareroziruzazizuvuzidadu"),
      appName_(appName),
      currentVersionStr_(currentVersionStr) {}

// Has three outcomes: a version when the server has a newer one, absent with error set when the
// check failed, and absent with error untouched when there is nothing newer.
std::optional<std::string> DVCLIAutoUpdater::latestUpdateVersionOnServerWithError(
    base::ErrorValue* error) {
  std::optional<URL> url;
  if (offers(Operation::LatestVersionCheckURL))
    url = delegate_->latestVersionCheckURLWithCurrentVersion(currentVersionStr_);
  // The URL is required, unlike those for the menu; a delegate that gives none is a programming
  // mistake and not an update error.
  if (!url)
    internalInconsistency("DVCLIAutoUpdater",
                          "delegate returned nil for latestVersionCheckURLWithCurrentVersion:");

  base::ErrorValue transportError;
  platform::HttpRequestOptions options;
  options.caBundle = settings_.caBundle;
  auto response = platform::httpGet(*url, &transportError, options);
  if (!response) {
    base::setError(error, transportError);
    return std::nullopt;
  }
  // Comes before the header is read, so that an error page cannot announce a version.
  if (response->statusCode >= 400) {
    base::setError(error,
                   updateError(formatString(
                       "HTTP connection failed. Status code %d: \"%@\"",
                       {response->statusCode, platform::httpStatusText(response->statusCode)})));
    return std::nullopt;
  }
  // The version builds the archive's address and the name its signature
  // must carry: only dotted numbers are taken.
  auto latest = response->header(versionCheckHeaderName_);
  if (!latest || !isAnnouncedVersion(*latest)) {
    // Dotted numbers past the bounds are named as what they are.
    std::string why = latest ? whyDottedVersionIsRefused(*latest) : "";
    // why is empty when the header is missing or whyDottedVersionIsRefused has nothing to say, and
    // the general message is used then. Otherwise the reason is built into the message.
    base::setError(error, updateError(why.empty() ? "Error reading latest version number from "
                                                    "HTTP header field."
                                                  : "The update site announces a version this "
                                                    "tool does not take: " +
                                                        why + "."));
    return std::nullopt;
  }
  // Only -1, the current version being the older one, counts as an update. An equal or older
  // announcement gives an absent result without an error, so a server that falls back offers no
  // downgrade.
  if (versionNumberCompare(currentVersionStr_, latest) == -1) return latest;
  return std::nullopt;
}

void DVCLIAutoUpdater::checkForUpdatesWithUI() {
  Printf("Checking for updates... ");
  base::ErrorValue error;  // every reported error names its domain
  latestVersionStr_ = latestUpdateVersionOnServerWithError(&error);
  if (!latestVersionStr_ && !error.domain.empty()) {
    // The description can be built from what the server sent, so it passes through
    // printableServerText before it reaches the terminal.
    PrintfErr("...%@", printableServerText(error.description));
    return;
  }
  // An absent version here means that the check worked and found nothing newer.
  if (!latestVersionStr_) {
    Printf("...you're up to date! (current & latest: %@)\n\n", currentVersionStr_);
    return;
  }
  Printf("...update found! (latest: %@  current: %@)\n\n", latestVersionStr_, currentVersionStr_);

  const std::string& current = currentVersionStr_;
  std::optional<URL> infoURL, archiveURL;
  if (offers(Operation::LatestVersionInfoWebURL))
    infoURL = delegate_->latestVersionInfoWebURLWithCurrentVersion(current, *latestVersionStr_);
  if (offers(Operation::LatestVersionZIPURL))
    archiveURL = delegate_->latestVersionZIPURLWithCurrentVersion(current, *latestVersionStr_);

  if (infoURL) {
    Printf(
        "Navigate to the following URL to see the release notes and download the latest "
        "version:\n\n%@\n\n",
        *infoURL);
    Printf("What would you like to do?\n");
    Printf("  w = open the release info website in my browser\n");
  } else {
    Printf("What would you like to do?\n");
  }
  Printf("  q = quit\n");
  if (archiveURL) {
    Printf("  a = show a list of what's changed since the current\n");
    Printf("      version and then choose whether to automatically\n");
    Printf("      download and install the latest version\n");
  }
  // With neither URL the menu would offer only quitting, so there is nothing to ask.
  if (!infoURL && !archiveURL) return;

  while (true) {
    Printf("[selection]: ");
    std::optional<char> selection = readSelection();
    if (!selection) return;  // end of input: as "q"
    char c = *selection;
    // A letter counts only if its line was shown. Without infoURL, "w" falls through and the
    // prompt is repeated.
    if ((c == 'w' || c == 'W') && infoURL) {
      platform::openURL(*infoURL);
      return;
    }
    if ((c == 'a' || c == 'A') && archiveURL) {
      autoUpdateSelfFromURL(*archiveURL);
      return;
    }
    if (c == 'q' || c == 'Q') return;
  }
}

// Returns the first character of the next word and discards the rest of that word: from "  yes"
// and a line feed it returns 'y' and uses up the line feed. Absent means that input ended before a
// word began; if it ends inside a word, the first character still counts.
std::optional<char> readSelection() {
  // One byte at a time: what follows the word stays unread for later prompts
  // and for the installer, which shares our standard input.
  char c = 0;
  // Puts the next byte in c. End of input and any error but an interruption give false.
  auto next = [&c]() {
    while (true) {
      ssize_t n = ::read(0, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      return n == 1;
    }
  };
  do {
    if (!next()) return std::nullopt;
  } while (std::isspace(static_cast<unsigned char>(c)));
  char first = c;
  while (next() && !std::isspace(static_cast<unsigned char>(c))) {
  }
  return first;
}

}  // namespace update
