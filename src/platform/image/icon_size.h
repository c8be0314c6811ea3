// Choosing among icons of several sizes: the one whose side is nearest the
// wanted one by ratio (a site's icon links, the entries of an ICO file).
#pragma once

namespace platform {

// How far an icon of the given side is from the wanted one, by ratio: twice
// as large is as far as half as large.
double iconSizeDistance(int side, int wanted);

}  // namespace platform
