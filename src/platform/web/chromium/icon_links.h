// Which of a page's <link> elements names the site icon to draw: rel holding
// the token "icon" (so also "shortcut icon") or "apple-touch-icon", the raster
// whose declared size is closest to the size the icon is drawn at; a scalable
// (SVG) icon only after every raster.
#pragma once

#include <string>
#include <vector>

namespace platform::chromium {

struct IconLink {
  std::string rel, href, sizes, type;
};

// The hrefs of the links that name icons, best first, as written in the page
// (not yet resolved); each href once.
std::vector<std::string> rankIconHrefs(const std::vector<IconLink>& links, int drawnSide);

}  // namespace platform::chromium
