// The tEXt chunks of a PNG file (keyword and text), read without decoding the
// image: how a stored icon or thumbnail tells which file it was made for.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace platform {

// Keyword -> text of every tEXt chunk; absent when the bytes are not a PNG
// file or a chunk lies outside them.
std::optional<std::map<std::string, std::string>> pngTextChunks(const std::string& png);

}  // namespace platform
