// "Check links" on a folder: which of its link files are dead, loading as
// few pages as it can. A file whose icon is a fresh page icon of ours is
// asked with a request (platform/net/link_request.h); the answer is enough
// when it says the link is alive, and is kept in the file's record. The
// others need their pages: a link the request found dead (its icon gets the
// mark with the page under it), a file without an icon, and one whose icon
// marks a dead link or a server error to be checked again. A file with an
// icon someone else set is only asked: its icon is never replaced.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace actions {

struct LinkCheckPlan {
  std::vector<std::string> pagesToLoad;     // the files a marking run takes
  std::vector<std::string> aliveByRequest;  // no page needed
  // Dead by the request, but with an icon of someone else's: reported only.
  std::map<std::string, std::string> deadNotMarked;  // path -> words
};

// Checks the link files of the folder that need no page, and plans the rest.
LinkCheckPlan planLinkCheck(const std::string& folder);

// The dead links among the files by what their records say, grouped by
// the words of their cause ("not found (404)" -> file names).
std::map<std::string, std::vector<std::string>> deadLinksByCause(
    const std::vector<std::string>& paths);

}  // namespace actions
