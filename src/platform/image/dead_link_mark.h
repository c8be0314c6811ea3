// The mark of a link whose page is gone, drawn over a composed 512 x 512
// icon so it reads at the sizes file managers draw (48 and 96 pixels): a red
// band over the lower part of the document page with the cause in white
// capitals, fitted to the band, and a red disc with a white "!" at the
// page's top right corner, which still stands out where the words are too
// small to read. What the page showed (a server's "not found" page) stays
// visible above the band.
#pragma once

#include <string>

#include "platform/image/image.h"

namespace platform {

void drawDeadLinkMark(Image& icon, const std::string& words);

}  // namespace platform
