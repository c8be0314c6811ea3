/*
 * Checks which of a page's icon links are kept and in what order, for an icon drawn at 100 pixels.
 * Each case compares the whole list, so a link wrongly kept fails as surely as one out of place.
 */
#include <gtest/gtest.h>

#include "platform/web/chromium/icon_links.h"

using platform::chromium::IconLink;
using platform::chromium::rankIconHrefs;

TEST(IconLinks, RastersClosestToTheDrawnSizeComeFirstThenScalableOnes) {
  struct Case {
    const char* name;
    // Each link is written as its rel, href, sizes and type.
    std::vector<IconLink> links;
    std::vector<std::string> ranked;
  };
  const Case cases[] = {
      {"no links", {}, {}},
      {"not icons", {{"stylesheet", "a.css", "", ""}, {"mask-icon", "m.svg", "", ""}}, {}},
      {"shortcut icon and case", {{"Shortcut ICON", "/f.ico", "", ""}}, {"/f.ico"}},
      {"sizes decide",
       {{"icon", "16.png", "16x16", ""},
        {"icon", "96.png", "96x96", ""},
        {"icon", "512.png", "512x512", ""}},
       {"96.png", "512.png", "16.png"}},
      {"twice as large is as near as half as large; larger wins the tie",
       {{"icon", "50.png", "50x50", ""}, {"icon", "200.png", "200X200", ""}},
       {"200.png", "50.png"}},
      {"the best of several sizes in one link",
       {{"icon", "multi.ico", "16x16 32x32 128x128", ""}, {"icon", "64.png", "64x64", ""}},
       {"multi.ico", "64.png"}},
      {"a touch icon without sizes counts as 180 px, a plain icon as 32",
       {{"icon", "plain.png", "", ""}, {"apple-touch-icon", "touch.png", "", ""}},
       {"touch.png", "plain.png"}},
      {"scalable icons after every raster",
       {{"icon", "any.svg", "any", "image/svg+xml"},
        {"icon", "vector.svg", "", ""},
        {"icon", "16.png", "16x16", ""}},
       {"16.png", "any.svg", "vector.svg"}},
      {"empty href and repeats left out",
       {{"icon", "", "", ""}, {"icon", "a.png", "", ""}, {"shortcut icon", "a.png", "", ""}},
       {"a.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Nearness is a ratio: against 100, 96 is off by about 1.04, 512 by 5.12 and 16 by 6.25, hence
    // that order. 50 and 200 are both off by 2, so the larger goes first.
    EXPECT_EQ(rankIconHrefs(c.links, 100), c.ranked);
  }
}
