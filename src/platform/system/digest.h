// Digests of texts, as lowercase hexadecimal.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string sha256Hex(std::string_view text);

}  // namespace platform
