/*
 * Turns a page's link elements into an ordered list of icon addresses to try. rankIconHrefs skips
 * links without an href or an icon rel, sets the scalable ones aside in page order, and gives each
 * raster the declared side that iconSizeDistance puts nearest to drawnSide. The rasters are sorted
 * by that distance, the scalables follow, and a repeated href keeps its first, best place.
 */
#include "platform/web/chromium/icon_links.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "base/ascii.h"
#include "platform/image/icon_size.h"

namespace platform::chromium {

namespace {

// Lower case comes first, so "Shortcut ICON" gives "shortcut" and "icon"; blank text gives an
// empty list.
std::vector<std::string> tokens(const std::string& text) {
  std::istringstream in(base::asciiLowercase(text));
  std::vector<std::string> out;
  for (std::string token; in >> token;) out.push_back(token);
  return out;
}

bool isTouchIcon(const std::string& token) {
  return token == "apple-touch-icon" || token == "apple-touch-icon-precomposed";
}

// Largest side of each declared "WxH" size.
std::vector<int> declaredSides(const std::string& sizes) {
  std::vector<int> sides;
  for (const std::string& token : tokens(sizes)) {
    size_t x = token.find('x');
    // Something must stand on both sides of the x: "48x32" gives 48, while "any", "x32" and "32x"
    // are skipped. Text that is no number reads as 0 and fails the check below.
    if (x == std::string::npos || x == 0 || x + 1 >= token.size()) continue;
    int w = std::atoi(token.substr(0, x).c_str()), h = std::atoi(token.substr(x + 1).c_str());
    if (w > 0 && h > 0) sides.push_back(std::max(w, h));
  }
  return sides;
}

bool isScalable(const IconLink& link) {
  if (base::asciiLowercase(link.type) == "image/svg+xml") return true;
  for (const std::string& token : tokens(link.sizes))
    if (token == "any") return true;
  // The query and fragment are cut off before the ending is compared, so "/logo.SVG?v=2" counts as
  // scalable.
  std::string path = base::asciiLowercase(link.href.substr(0, link.href.find_first_of("?#")));
  return path.size() >= 4 && path.compare(path.size() - 4, 4, ".svg") == 0;
}

}  // namespace

std::vector<std::string> rankIconHrefs(const std::vector<IconLink>& links, int drawnSide) {
  struct Ranked {
    double distance;
    int side;
    size_t order;
    std::string href;
  };
  std::vector<Ranked> rasters, scalables;
  for (size_t order = 0; order < links.size(); ++order) {
    const IconLink& link = links[order];
    if (link.href.empty()) continue;
    bool icon = false, touch = false;
    for (const std::string& token : tokens(link.rel)) {
      icon = icon || token == "icon";
      touch = touch || isTouchIcon(token);
    }
    if (!icon && !touch) continue;
    if (isScalable(link)) {
      scalables.push_back({0, 0, order, link.href});
      continue;
    }
    // Undeclared sizes: touch icons are made for 180 px screens, plain
    // icons are usually small.
    std::vector<int> sides = declaredSides(link.sizes);
    // A link whose rel holds both kinds of token is taken as a touch icon, so 180.
    if (sides.empty()) sides.push_back(touch ? 180 : 32);
    Ranked best{1e9, 0, order, link.href};
    for (int side : sides) {
      double distance = iconSizeDistance(side, drawnSide);
      // A link with several sizes competes only with its best one. Distances within 1e-9 count as
      // equal, so that rounding does not decide, and the larger side then wins.
      if (distance < best.distance - 1e-9 ||
          (std::fabs(distance - best.distance) <= 1e-9 && side > best.side))
        best = {distance, side, order, link.href};
    }
    rasters.push_back(best);
  }
  // Stable, so links equal in both distance and side stay in page order.
  std::stable_sort(rasters.begin(), rasters.end(), [](const Ranked& a, const Ranked& b) {
    if (std::fabs(a.distance - b.distance) > 1e-9) return a.distance < b.distance;
    return a.side > b.side;
  });
  std::vector<std::string> hrefs;
  for (const auto* group : {&rasters, &scalables})
    for (const Ranked& r : *group)
      if (std::find(hrefs.begin(), hrefs.end(), r.href) == hrefs.end()) hrefs.push_back(r.href);
  return hrefs;
}

}  // namespace platform::chromium
