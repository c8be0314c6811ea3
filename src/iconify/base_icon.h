// The built-in base icon: the Base64 text of a 512 x 512 RGBA PNG file
// (resources/base-icon.png), generated into the build from that file.
#pragma once

namespace iconify {

extern const char imgBase64[];

}  // namespace iconify
