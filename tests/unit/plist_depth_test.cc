// The nesting bound of property lists, checked before libplist (whose parsers
// recurse) sees the bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/plist/plist_depth.h"
#include "platform/plist/property_list.h"
#include "support/temp_dir.h"

namespace {

void bigEndian(std::string& out, uint64_t value, size_t bytes) {
  for (size_t k = bytes; k-- > 0;) out += static_cast<char>((value >> (8 * k)) & 0xFF);
}

// A binary property list of arrays, each holding the references listed for
// it (objects numbered from 0, the top).
std::string binaryArrays(const std::vector<std::vector<uint64_t>>& arrays) {
  const size_t refSize = 4, offsetSize = 4;
  std::string out = "bplist00";
  std::vector<uint64_t> offsets;
  for (const auto& refs : arrays) {
    offsets.push_back(out.size());
    if (refs.size() < 15) {
      out += static_cast<char>(0xA0 | refs.size());
    } else {
      out += static_cast<char>(0xAF);
      out += static_cast<char>(0x13);  // an 8-byte count follows
      bigEndian(out, refs.size(), 8);
    }
    for (uint64_t ref : refs) bigEndian(out, ref, refSize);
  }
  uint64_t table = out.size();
  for (uint64_t offset : offsets) bigEndian(out, offset, offsetSize);
  out += std::string(6, '\0');
  out += static_cast<char>(offsetSize);
  out += static_cast<char>(refSize);
  bigEndian(out, arrays.size(), 8);
  bigEndian(out, 0, 8);
  bigEndian(out, table, 8);
  return out;
}

// Arrays nested depth levels: each holds the next (or, shared, the next twice).
std::string nestedBinary(size_t depth, bool shared = false) {
  std::vector<std::vector<uint64_t>> arrays(depth);
  for (size_t i = 0; i + 1 < depth; ++i)
    arrays[i] = shared ? std::vector<uint64_t>{i + 1, i + 1} : std::vector<uint64_t>{i + 1};
  return binaryArrays(arrays);
}

std::string nestedXml(int depth, const std::string& inner = "") {
  std::string text = "<?xml version=\"1.0\"?><!DOCTYPE plist><plist version=\"1.0\">";
  for (int i = 0; i < depth; ++i) text += "<array>";
  text += inner;
  for (int i = 0; i < depth; ++i) text += "</array>";
  return text + "</plist>";
}

}  // namespace

TEST(PlistDepth, DeepXmlAndBinaryListsAreRefusedBeforeParsing) {
  using platform::MAX_PLIST_DEPTH;
  struct Case {
    const char* name;
    std::string bytes;
    bool within;
  };
  const Case cases[] = {
      {"xml at the bound", nestedXml(MAX_PLIST_DEPTH - 1), true},
      {"xml one deeper", nestedXml(MAX_PLIST_DEPTH), false},
      {"xml 200000 deep", nestedXml(200000), false},
      {"self-closing, comments and CDATA do not nest",
       nestedXml(10, std::string(1000, ' ') + "<array/><!-- <array> --><string><![CDATA[<a><b>]]>"
                                              "</string>"),
       true},
      {"binary at the bound", nestedBinary(MAX_PLIST_DEPTH), true},
      {"binary one deeper", nestedBinary(MAX_PLIST_DEPTH + 1), false},
      {"binary 100000 deep", nestedBinary(100000), false},
      // Each level holds the next one twice: libplist would make 2^400 nodes.
      {"binary shared", nestedBinary(400, true), false},
      {"binary shared a little", nestedBinary(12, true), true},
      {"binary cycle", binaryArrays({{1}, {0}}), false},
      {"binary reference outside", binaryArrays({{7}}), false},
      {"binary count beyond the file",
       binaryArrays({std::vector<uint64_t>(20, 0)}).substr(0, 20) + binaryArrays({{}}).substr(8),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::plistMayBeParsed(c.bytes, MAX_PLIST_DEPTH), c.within);
    // What passes is parsed without harm; what does not is not parsed at all.
    std::string reason;
    auto list = platform::PropertyList::fromBytes(c.bytes, &reason);
    if (!c.within) {
      EXPECT_FALSE(list.has_value());
      if (c.bytes.size() > 1000) {
        EXPECT_NE(reason.find("nests more than 512"), std::string::npos);
      }
    }
  }
}

// Found by fuzzing: a binary list whose dictionary key holds a NUL in
// UTF-16; libplist's own accessors stop the process on such a key.
TEST(PlistDepth, AKeyHoldingANulIsRefusedBeforeParsing) {
  std::string bytes = readTextFile(std::string(SNAPGLYPH_SOURCE_DIR) +
                                   "/tests/fuzz/regressions/plist/binary-key-with-nul.bplist");
  ASSERT_FALSE(bytes.empty());
  EXPECT_FALSE(platform::plistMayBeParsed(bytes, platform::MAX_PLIST_DEPTH));
  EXPECT_FALSE(platform::PropertyList::fromBytes(bytes));
}
