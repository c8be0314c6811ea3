/*
 * Scores a side as |log(side / wanted)|; sides of zero or less get 1e9.
 */
#include "platform/image/icon_size.h"

#include <cmath>

namespace platform {

double iconSizeDistance(int side, int wanted) {
  if (side <= 0 || wanted <= 0) return 1e9;
  return std::fabs(std::log(double(side) / wanted));
}

}  // namespace platform
