// Whether a link is dead, and why: one classification of a page's outcome,
// for runs that mark dead links (SNAPGLYPH_MARK_DEAD_LINKS) and the file's
// metadata record of the last check.
//
// Dead: the name does not resolve; the connection is refused or reset; the
// certificate is not valid for the site; the main document answers 404 or
// 410, or 5xx in two checks one after the other (a server that is down for
// a moment is not dead); an address deep in one site that is sent on by its
// redirects to another site's front page (the page has moved away, or the
// name is parked). Not dead: 401 and 403 (a login or a bot wall), 429 (too
// many requests), a page that did not answer in time, and anything else.
#pragma once

#include <optional>
#include <string>

namespace iconify {

// The setting that marks dead links (a run's, and what "Check links" gives
// the runs it starts).
inline constexpr const char* MARK_DEAD_LINKS_SETTING = "SNAPGLYPH_MARK_DEAD_LINKS";

struct DeadLink {
  std::string cause;  // the record's name for it: "no-such-host", "not-found", ...
  int code = 0;       // the HTTP status where one tells it, else 0
  std::string words;  // for people and the icon's mark: "not found (404)"
  // Dead only if the check before said so too (a server error).
  bool needsSecondCheck = false;
};

// The words for a cause, as people and the icon's mark see them
// ("not found (404)"); the cause itself for one not known here.
std::string causeWords(const std::string& cause, int code);

// From the engine's error name of a load that failed ("net::ERR_NAME_NOT_RESOLVED").
std::optional<DeadLink> deadLinkOfFailure(const std::string& errorName);

// From the main document's answer: its status, the address asked for and
// the one it ended at after redirects.
std::optional<DeadLink> deadLinkOfAnswer(int status, const std::string& requestedURL,
                                         const std::string& landedURL);

// The record a check leaves in the file's metadata (LINK_CHECK_RECORD):
// "dead", "alive" or "unknown" (the page did not answer, or failed in a way
// that says nothing of the link), the cause ("" when there is none), the
// HTTP status (0 when none came) and when (seconds since 1970), tab-separated.
inline constexpr const char* LINK_CHECK_RECORD = "snapglyph-link-check";
struct LinkCheck {
  std::string state;
  std::string cause;
  int code = 0;
  long long checkedAt = 0;
};
std::string linkCheckRecord(const LinkCheck& check);
std::optional<LinkCheck> parseLinkCheckRecord(const std::string& record);

// Writes the file's record of a check made now; false when its metadata
// cannot be written.
bool recordLinkCheck(const std::string& path, const std::string& state, const std::string& cause,
                     int code);
// The file's record of its last check; absent when it has none (or one
// that does not read).
std::optional<LinkCheck> lastLinkCheck(const std::string& path);

}  // namespace iconify
