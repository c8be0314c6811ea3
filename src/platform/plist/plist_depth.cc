#include "platform/plist/plist_depth.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace platform {

namespace {

bool xmlNestingWithin(const std::string& text, int maxDepth) {
  int depth = 0;
  size_t i = 0;
  auto skipPast = [&](const char* end) {
    size_t at = text.find(end, i);
    i = at == std::string::npos ? text.size() : at + std::strlen(end);
  };
  while ((i = text.find('<', i)) != std::string::npos) {
    if (text.compare(i, 4, "<!--") == 0) {
      skipPast("-->");
    } else if (text.compare(i, 9, "<![CDATA[") == 0) {
      skipPast("]]>");
    } else if (text.compare(i, 2, "<?") == 0 || text.compare(i, 2, "<!") == 0) {
      skipPast(">");
    } else if (text.compare(i, 2, "</") == 0) {
      --depth;
      skipPast(">");
    } else {
      size_t end = text.find('>', i);
      if (end == std::string::npos) return true;  // unfinished: the parser refuses it
      if (text[end - 1] != '/' && ++depth > maxDepth) return false;
      i = end + 1;
    }
  }
  return true;
}

uint64_t bigEndian(const std::string& b, size_t at, size_t size) {
  uint64_t value = 0;
  for (size_t k = 0; k < size; ++k) value = value << 8 | static_cast<unsigned char>(b[at + k]);
  return value;
}

// The binary form ("bplist00"): a trailer at the end gives the size of
// offsets and object references, the number of objects, the top object and
// where the offset table is. Arrays and sets (0xA, 0xC) hold references,
// dictionaries (0xD) twice as many; the low nibble is the count, 0xF
// meaning an integer object follows with it.
class BinaryPlist {
 public:
  static constexpr size_t TRAILER = 32;

  // Reads the trailer of bytes at least 8 + TRAILER long; false when it
  // does not fit the file.
  bool readTrailer(const std::string& bytes) {
    b_ = &bytes;
    t_ = bytes.size() - TRAILER;
    offsetSize_ = static_cast<unsigned char>(bytes[t_ + 6]);
    refSize_ = static_cast<unsigned char>(bytes[t_ + 7]);
    count_ = bigEndian(bytes, t_ + 8, 8);
    top_ = bigEndian(bytes, t_ + 16, 8);
    table_ = bigEndian(bytes, t_ + 24, 8);
    return offsetSize_ >= 1 && offsetSize_ <= 8 && refSize_ >= 1 && refSize_ <= 8 && count_ != 0 &&
           count_ <= bytes.size() && top_ < count_ && table_ <= t_ &&
           (t_ - table_) / offsetSize_ >= count_;
  }
  uint64_t count() const { return count_; }
  uint64_t top() const { return top_; }

  // The references an object holds, or false when it lies outside the file
  // (or is a dictionary with a key that may not be read).
  bool references(uint64_t object, std::vector<uint64_t>* out) const {
    out->clear();
    uint64_t at = offsetOf(object);
    if (at >= t_) return false;
    unsigned char marker = byte(at);
    unsigned type = marker >> 4;
    if (type != 0xA && type != 0xC && type != 0xD) return true;
    ++at;
    auto counted = countAt(at, marker & 0xF);
    if (!counted) return false;
    uint64_t n = *counted;
    if (type == 0xD) n *= 2;
    if (n > (t_ - at) / refSize_) return false;
    for (uint64_t k = 0; k < n; ++k) {
      uint64_t ref = bigEndian(*b_, static_cast<size_t>(at + k * refSize_), refSize_);
      if (ref >= count_) return false;
      if (type == 0xD && k < n / 2 && keyHoldsNul(ref)) return false;
      out->push_back(ref);
    }
    return true;
  }

 private:
  unsigned char byte(uint64_t at) const { return static_cast<unsigned char>((*b_)[at]); }
  uint64_t offsetOf(uint64_t object) const {
    return bigEndian(*b_, static_cast<size_t>(table_ + object * offsetSize_), offsetSize_);
  }
  // The count of an object at `at` with the marker's low nibble n (an
  // integer object follows for 0xF); absent when it does not fit the file.
  std::optional<uint64_t> countAt(uint64_t& at, uint64_t n) const {
    if (n != 0xF) return n;
    if (at >= t_) return std::nullopt;
    unsigned char intMarker = byte(at);
    size_t bytes = size_t{1} << (intMarker & 0xF);
    if ((intMarker >> 4) != 0x1 || bytes > 8 || at + 1 + bytes > t_) return std::nullopt;
    uint64_t value = bigEndian(*b_, static_cast<size_t>(at + 1), bytes);
    at += 1 + bytes;
    return value;
  }
  // Whether a dictionary key holds a NUL character, which libplist's own
  // accessors stop the process for.
  bool keyHoldsNul(uint64_t key) const {
    uint64_t at = offsetOf(key);
    if (at >= t_) return false;
    unsigned char marker = byte(at);
    unsigned type = marker >> 4, unit = type == 0x5 ? 1 : type == 0x6 ? 2 : 0;
    ++at;
    auto n = countAt(at, marker & 0xF);
    if (unit == 0 || !n || *n > (t_ - at) / unit) return false;
    for (uint64_t k = 0; k < *n; ++k) {
      bool nul = byte(at + k * unit) == '\0' && (unit == 1 || byte(at + k * unit + 1) == '\0');
      if (nul) return true;
    }
    return false;
  }

  const std::string* b_ = nullptr;
  size_t t_ = 0, offsetSize_ = 0, refSize_ = 0;
  uint64_t count_ = 0, top_ = 0, table_ = 0;
};

bool binaryNestingWithin(const std::string& bytes, int maxDepth) {
  if (bytes.size() < 8 + BinaryPlist::TRAILER) return true;
  BinaryPlist plist;
  if (!plist.readTrailer(bytes)) return false;
  uint64_t count = plist.count(), top = plist.top();
  // Depth-first, each object once: its depth is kept when it is done, so
  // shared objects cost nothing more; an object met again while it is still
  // open is a cycle.
  enum : uint8_t { Unseen, Open, Done };
  std::vector<uint8_t> state(count, Unseen);
  std::vector<int> depthOf(count, 0);
  std::vector<uint64_t> nodesOf(count, 0);  // nodes the parse makes of the object
  struct Frame {
    uint64_t object;
    std::vector<uint64_t> children;
    size_t next;
  };
  std::vector<Frame> stack;
  std::vector<uint64_t> children;
  if (!plist.references(top, &children)) return false;
  stack.push_back({top, children, 0});
  state[top] = Open;
  while (!stack.empty()) {
    if (static_cast<int>(stack.size()) > maxDepth) return false;
    Frame& frame = stack.back();
    if (frame.next == frame.children.size()) {
      int deepest = 0;
      uint64_t nodes = 1;
      for (uint64_t child : frame.children) {
        deepest = std::max(deepest, depthOf[child]);
        nodes += nodesOf[child];
        if (nodes > MAX_PLIST_NODES) return false;
      }
      depthOf[frame.object] = 1 + deepest;
      nodesOf[frame.object] = nodes;
      state[frame.object] = Done;
      stack.pop_back();
      continue;
    }
    uint64_t child = frame.children[frame.next++];
    if (state[child] == Open) return false;
    if (state[child] == Done) {
      if (static_cast<int>(stack.size()) + depthOf[child] > maxDepth) return false;
      continue;
    }
    if (!plist.references(child, &children)) return false;
    state[child] = Open;
    stack.push_back({child, children, 0});
  }
  return depthOf[top] <= maxDepth;
}

}  // namespace

bool plistMayBeParsed(const std::string& bytes, int maxDepth) {
  if (bytes.compare(0, 8, "bplist00") == 0) return binaryNestingWithin(bytes, maxDepth);
  return xmlNestingWithin(bytes, maxDepth);
}

}  // namespace platform
