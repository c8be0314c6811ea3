// Base64 codec for the built-in base icon (standard alphabet, "=" padding).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using ByteBuffer = std::vector<uint8_t>;

// Decodes text. White space and "=" are skipped wherever they stand, so padding
// does not end a group. Absent for a non-ASCII character, a character outside
// the alphabet, or a last group of one symbol. An empty text gives an empty
// buffer. An absent text is a programming error and throws std::invalid_argument.
std::optional<ByteBuffer> dataWithBase64EncodedString(const std::optional<std::string>& text);

// Standard Base64 of the bytes, padded with "=", without line breaks.
std::optional<std::string> base64Encoding(const ByteBuffer& bytes);
