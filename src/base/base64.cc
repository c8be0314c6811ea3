/*
 * Converts between bytes and Base64 text through two tables, the decoding one built from the
 * encoding one. Both decoders collect symbols into groups of four 6-bit values and have
 * appendGroup() pack them. They part ways on a character outside the alphabet: one gives up, the
 * other passes over it. No function keeps state between calls.
 */
#include "base/base64.h"

#include <array>
#include <stdexcept>

namespace {

constexpr char encodingTable[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Real symbols map to 0 to 63, so this value cannot be mistaken for one.
constexpr uint8_t NOT_IN_ALPHABET = 127;

// Made at compile time: decoders run on several threads at once.
constexpr std::array<uint8_t, 256> decodingTable = [] {
  std::array<uint8_t, 256> table{};
  table.fill(NOT_IN_ALPHABET);
  for (uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(encodingTable[i])] = i;
  return table;
}();

bool isBase64Space(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Appends the bytes of one group of count (2 to 4) symbols.
template <typename Out>
void appendGroup(Out& out, const uint8_t* group, int count) {
  // The casts drop the bits already written to the byte before. "TWE=" gives the values 19, 22 and
  // 4: 19 << 2 | 22 >> 4 is 77 ("M"), and the low byte of 22 << 4 | 4 >> 2 is 97 ("a").
  out.push_back(static_cast<uint8_t>((group[0] << 2) | (group[1] >> 4)));
  if (count >= 3) out.push_back(static_cast<uint8_t>((group[1] << 4) | (group[2] >> 2)));
  if (count == 4) out.push_back(static_cast<uint8_t>((group[2] << 6) | group[3]));
}

}  // namespace

std::optional<ByteBuffer> dataWithBase64EncodedString(const std::optional<std::string>& text) {
  if (!text) throw std::invalid_argument("");
  if (text->empty()) return ByteBuffer{};
  for (unsigned char c : *text)
    if (c > 0x7F) return std::nullopt;

  const auto& table = decodingTable;
  ByteBuffer out;
  out.reserve((text->size() + 3) / 4 * 3);
  const char* p = text->c_str();  // a NUL inside the text ends the input, as at its end
  bool finished = false;
  while (!finished) {
    uint8_t group[4];
    int count = 0;
    while (count < 4) {
      unsigned char c = static_cast<unsigned char>(*p);
      if (c == 0) {
        finished = true;
        break;
      }
      ++p;
      if (isBase64Space(c) || c == '=') continue;
      uint8_t value = table[c];
      if (value == NOT_IN_ALPHABET) return std::nullopt;
      group[count++] = value;
    }
    // The text ended exactly on a group's end, so nothing is left over.
    if (count == 0) break;
    // One symbol holds 6 bits, too few for a byte.
    if (count == 1) return std::nullopt;
    appendGroup(out, group, count);
  }
  out.shrink_to_fit();
  return out;
}

std::string decodeBase64Text(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  uint8_t group[4];
  int count = 0;
  for (unsigned char c : text) {
    uint8_t value = decodingTable[c];
    // The table covers all 256 byte values, so non-ASCII bytes are skipped here too.
    if (value == NOT_IN_ALPHABET) continue;
    group[count++] = value;
    if (count == 4) {
      appendGroup(out, group, 4);
      count = 0;
    }
  }
  if (count >= 2) appendGroup(out, group, count);
  return out;
}

std::optional<std::string> base64Encoding(const ByteBuffer& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    size_t left = bytes.size() - i;
    uint8_t b0 = bytes[i];
    uint8_t b1 = left > 1 ? bytes[i + 1] : 0;
    uint8_t b2 = left > 2 ? bytes[i + 2] : 0;
    out += encodingTable[b0 >> 2];
    // For the single byte 77 the symbols are 77 >> 2 = 19 ("T") and 77 << 4 & 0x30 = 16 ("Q"),
    // then padding: "TQ==".
    out += encodingTable[((b0 << 4) & 0x30) | (b1 >> 4)];
    out += left > 1 ? encodingTable[((b1 << 2) & 0x3C) | (b2 >> 6)] : '=';
    out += left > 2 ? encodingTable[b2 & 0x3F] : '=';
  }
  return out;
}
