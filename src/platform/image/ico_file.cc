/*
 * Reads an ICO file's directory, picks the entry closest to a wanted size and returns it as a file
 * that stands alone: a PNG as it is, a bitmap wrapped in a new one-entry ICO. Numbers are read and
 * written byte by byte, low byte first, so the host's byte order plays no part.
 */
#include "platform/image/ico_file.h"

#include <cmath>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/image/icon_size.h"

namespace platform {

namespace {

constexpr size_t HEADER_BYTES = 6;
constexpr size_t ENTRY_BYTES = 16;

// The caller must make sure that at + 1 is inside the string. Bytes 34 12 give 0x1234.
uint16_t u16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               static_cast<unsigned char>(b[at + 1]) << 8);
}
uint32_t u32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(u16(b, at)) | static_cast<uint32_t>(u16(b, at + 2)) << 16;
}
void putU16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
void putU32(std::string& out, uint32_t v) {
  putU16(out, static_cast<uint16_t>(v & 0xFFFF));
  putU16(out, static_cast<uint16_t>(v >> 16));
}

struct DirectoryEntry {
  int width, height, bitCount;
  uint32_t size, offset;
  std::string rawEntry;  // the 16 directory bytes
};

bool isPngData(const std::string& bytes, size_t at) {
  static const char signature[] = "\x89PNG\r\n\x1a\n";
  return bytes.compare(at, 8, signature, 8) == 0;
}

}  // namespace

bool looksLikeIcoFile(const std::string& bytes) {
  return bytes.size() >= HEADER_BYTES && u16(bytes, 0) == 0 && u16(bytes, 2) == 1;
}

std::optional<IcoEntry> chooseIcoEntry(const std::string& bytes, int wantedSide) {
  if (!looksLikeIcoFile(bytes)) return std::nullopt;
  size_t count = u16(bytes, 4);
  // The whole directory must be present before entries are read: two entries need 6 + 2 * 16 = 38
  // bytes.
  if (count == 0 || HEADER_BYTES + count * ENTRY_BYTES > bytes.size()) return std::nullopt;
  std::vector<DirectoryEntry> entries;
  for (size_t i = 0; i < count; ++i) {
    size_t at = HEADER_BYTES + i * ENTRY_BYTES;
    DirectoryEntry e;
    // A side is stored in one byte, so 0 stands for 256.
    e.width = static_cast<unsigned char>(bytes[at]) ? static_cast<unsigned char>(bytes[at]) : 256;
    e.height =
        static_cast<unsigned char>(bytes[at + 1]) ? static_cast<unsigned char>(bytes[at + 1]) : 256;
    e.bitCount = u16(bytes, at + 6);
    e.size = u32(bytes, at + 8);
    e.offset = u32(bytes, at + 12);
    e.rawEntry = bytes.substr(at, ENTRY_BYTES);
    // Any entry outside the file means the file was cut off or made up.
    if (e.size == 0 || e.offset < HEADER_BYTES + count * ENTRY_BYTES ||
        static_cast<uint64_t>(e.offset) + e.size > bytes.size())
      return std::nullopt;
    entries.push_back(std::move(e));
  }
  const DirectoryEntry* best = nullptr;
  auto distance = [wantedSide](const DirectoryEntry& e) {
    return iconSizeDistance(std::max(e.width, e.height), wantedSide);
  };
  for (const DirectoryEntry& e : entries) {
    // Distances within 1e-9 count as equal; then the wider entry wins, and at equal width the one
    // with more bits. On a full tie the earlier entry stays. As count is not 0, best is set after
    // the loop.
    if (!best || distance(e) < distance(*best) - 1e-9 ||
        (std::fabs(distance(e) - distance(*best)) <= 1e-9 &&
         (e.width > best->width || (e.width == best->width && e.bitCount > best->bitCount))))
      best = &e;
  }
  IcoEntry out;
  out.width = best->width;
  out.height = best->height;
  // The size test keeps the 8-byte signature comparison inside the entry.
  out.isPng = best->size >= 8 && isPngData(bytes, best->offset);
  if (out.isPng) {
    out.bytes = bytes.substr(best->offset, best->size);
    return out;
  }
  // A one-entry ICO around the bitmap: header, the entry pointing just past
  // the directory, the bitmap.
  putU16(out.bytes, 0);
  putU16(out.bytes, 1);
  putU16(out.bytes, 1);
  // The first 12 bytes of the entry still hold true; only the offset in the last 4 changes, to 6 +
  // 16 = 22.
  out.bytes += best->rawEntry.substr(0, 12);
  putU32(out.bytes, static_cast<uint32_t>(HEADER_BYTES + ENTRY_BYTES));
  out.bytes += bytes.substr(best->offset, best->size);
  return out;
}

}  // namespace platform
