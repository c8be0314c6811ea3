/*
 * Turns property list bytes or a file into a libplist tree and gives read-only access to its
 * nodes. Size and nesting are checked before libplist sees the bytes, since its parser recurses;
 * the resulting tree belongs to a PropertyList. PlistRef views only borrow nodes from that tree,
 * and a lookup that fails gives a null view or an empty result. description() walks the same tree
 * recursively to build message text, so its stack use is bounded by the depth check as well.
 */
#include "platform/plist/property_list.h"

#include <plist/plist.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "base/reason.h"
#include "platform/plist/plist_depth.h"
#include "platform/system/file_system.h"

namespace platform {

namespace {
// Also keeps the size within the uint32_t that plist_from_memory takes.
constexpr size_t MAX_PLIST_BYTES = 16 * 1024 * 1024;
// The header stores nodes as void* so that its users need no libplist header.
plist_t node(void* p) {
  return static_cast<plist_t>(p);
}
}  // namespace

bool PlistRef::isDictionary() const {
  return node_ && plist_get_node_type(node(node_)) == PLIST_DICT;
}
bool PlistRef::isArray() const {
  return node_ && plist_get_node_type(node(node_)) == PLIST_ARRAY;
}

PlistRef PlistRef::objectForKey(const std::string& key) const {
  // A null view is no dictionary either, so lookups can be chained: if "a" is missing,
  // objectForKey("a").objectForKey("b") is simply absent.
  if (!isDictionary()) return PlistRef();
  return PlistRef(plist_dict_get_item(node(node_), key.c_str()));
}

std::vector<PlistRef> PlistRef::arrayItems() const {
  std::vector<PlistRef> items;
  if (!isArray()) return items;
  uint32_t count = plist_array_get_size(node(node_));
  for (uint32_t i = 0; i < count; ++i) items.emplace_back(plist_array_get_item(node(node_), i));
  return items;
}

std::optional<std::string> PlistRef::stringValue() const {
  if (!node_ || plist_get_node_type(node(node_)) != PLIST_STRING) return std::nullopt;
  uint64_t length = 0;
  const char* text = plist_get_string_ptr(node(node_), &length);
  if (!text) return std::nullopt;
  // Built from pointer and length, so a NUL inside the text does not cut it short.
  return std::string(text, length);
}

namespace {

// The shortest form that reads back the same value, as 1.5 for 1.5.
std::string realDescription(plist_t n) {
  double value = 0;
  plist_get_real_val(n, &value);
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  // Tries one more digit each round until the text reads back equal: 0.1 stops at one digit as
  // "0.1", where 17 digits give "0.10000000000000001".
  for (int digits = 1; digits <= 17; ++digits) {
    char shorter[64];
    std::snprintf(shorter, sizeof shorter, "%.*g", digits, value);
    if (std::strtod(shorter, nullptr) == value) return shorter;
  }
  // Reached by NaN, which compares equal to nothing, itself included.
  return text;
}

// Always in UTC with the microseconds dropped; 0 seconds gives "2001-01-01 00:00:00 +0000".
std::string dateDescription(plist_t n) {
  int32_t seconds = 0, microseconds = 0;
  plist_get_date_val(n, &seconds, &microseconds);
  // Seconds since 2001-01-01, the property lists' own epoch.
  time_t unixTime = static_cast<time_t>(seconds) + 978307200;
  char text[64];
  struct tm utc {};
  gmtime_r(&unixTime, &utc);
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &utc);
  return text;
}

// The length and the first 24 bytes in hexadecimal.
std::string dataDescription(plist_t n) {
  char* data = nullptr;
  uint64_t length = 0;
  plist_get_data_val(n, &data, &length);
  std::string text = "{length = " + std::to_string(length) + ", bytes = 0x";
  static const char* hex = "0123456789abcdef";
  for (uint64_t i = 0; i < length && i < 24; ++i) {
    unsigned char c = static_cast<unsigned char>(data[i]);
    text += hex[c >> 4];
    text += hex[c & 15];
  }
  // libplist hands out a copy of the data, which the caller must free.
  std::free(data);
  return text + (length > 24 ? "...}" : "}");
}

}  // namespace

std::string PlistRef::description() const {
  if (!node_) return "(null)";
  plist_t n = node(node_);
  switch (plist_get_node_type(n)) {
    case PLIST_STRING:
    case PLIST_KEY:
      return stringValue().value_or("");
    case PLIST_BOOLEAN: {
      uint8_t value = 0;
      plist_get_bool_val(n, &value);
      return value ? "1" : "0";
    }
    case PLIST_UINT: {
      uint64_t value = 0;
      plist_get_uint_val(n, &value);
      // Negative integers are kept as their two's complement.
      return std::to_string(static_cast<int64_t>(value));
    }
    case PLIST_REAL:
      return realDescription(n);
    case PLIST_DATE:
      return dateDescription(n);
    case PLIST_DATA:
      return dataDescription(n);
    case PLIST_ARRAY: {
      std::string text = "(";
      // A size above 1 means something follows the "(", so a separator is due: "(1, 2)".
      for (PlistRef item : arrayItems()) text += (text.size() > 1 ? ", " : "") + item.description();
      return text + ")";
    }
    case PLIST_DICT: {
      std::string text = "{";
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(n, &it);
      while (true) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(n, it, &key, &value);
        // A null key marks the end of the dictionary. Each key is a copy freed below, while value
        // still belongs to the tree and must not be freed.
        if (!key) break;
        text += std::string(key) + " = " + PlistRef(value).description() + "; ";
        std::free(key);
      }
      std::free(it);
      // Drops the blank after the last ";", giving "{a = 1; b = 2;}"; an empty dictionary stays
      // "{}".
      if (text.size() > 1) text.pop_back();
      return text + "}";
    }
    default:
      return "";
  }
}

// Freeing the root frees the whole tree, so every PlistRef into it dangles afterwards.
void PropertyList::Free::operator()(void* p) const {
  plist_free(node(p));
}

PropertyList::~PropertyList() = default;

std::optional<PropertyList> PropertyList::fromBytes(const std::string& bytes, std::string* reason) {
  if (bytes.empty() || bytes.size() > MAX_PLIST_BYTES) {
    base::setReason(reason, bytes.empty() ? "it is empty" : "it is larger than 16 MiB");
    return std::nullopt;
  }
  // Must come before plist_from_memory, whose recursion could otherwise exhaust the stack.
  if (!plistMayBeParsed(bytes, MAX_PLIST_DEPTH)) {
    base::setReason(reason, "its property list nests more than " + std::to_string(MAX_PLIST_DEPTH) +
                                " levels deep");
    return std::nullopt;
  }
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  // The outcome is judged by root alone, hence its null start.
  if (!root) {
    base::setReason(reason, "it is not a property list");
    return std::nullopt;
  }
  // Ownership passes to the PropertyList here. Moving it later hands over only the pointer, so
  // existing views stay valid.
  return PropertyList(root);
}

std::optional<PropertyList> dictionaryWithContentsOfFile(const std::string& path,
                                                         std::string* reason) {
  auto bytes = readFileLimited(path, MAX_PLIST_BYTES, reason);
  if (!bytes) return std::nullopt;
  auto list = PropertyList::fromBytes(*bytes, reason);
  if (!list) return std::nullopt;
  // On a mismatch the parsed tree is freed as list goes out of scope.
  if (!list->root().isDictionary()) {
    base::setReason(reason, "its property list is not a dictionary");
    return std::nullopt;
  }
  return list;
}

}  // namespace platform
