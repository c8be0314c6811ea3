// Base64 codec (standard alphabet, "=" padding): the built-in base icon and
// the signatures read strictly, the browser's screenshots and bodies leniently.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using ByteBuffer = std::vector<uint8_t>;

// Decodes text. White space and "=" are skipped wherever they stand, so padding
// does not end a group. Absent for a non-ASCII character, a character outside
// the alphabet, or a last group of one symbol. An empty text gives an empty
// buffer. An absent text is a programming error and throws std::invalid_argument.
std::optional<ByteBuffer> dataWithBase64EncodedString(const std::optional<std::string>& text);

// Standard Base64 of the bytes, padded with "=", without line breaks.
std::optional<std::string> base64Encoding(const ByteBuffer& bytes);

// The bytes of base64 text read leniently (as the browser sends screenshots
// and bodies, and data: URLs hold them): every character outside the
// alphabet, "=" among them, is skipped; a last lone symbol is dropped.
std::string decodeBase64Text(std::string_view text);
