/*
 * Wraps libplist nodes for reading. Bytes are parsed into a tree that PropertyList owns and frees,
 * while PlistRef hands out unowned pointers into it, checking the node type before reading.
 */
#include "platform/property_list.h"

#include <plist/plist.h>

#include "platform/file_system.h"

namespace platform {

namespace {
// The limit also keeps the size within the uint32_t that plist_from_memory takes.
constexpr size_t MAX_PLIST_BYTES = 16 * 1024 * 1024;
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
  // An absent or non-dictionary node yields an absent one, so lookups can be chained and tested
  // once at the end.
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
  return std::string(text, length);
}

void PropertyList::Free::operator()(void* p) const {
  plist_free(node(p));
}

PropertyList::~PropertyList() = default;

std::optional<PropertyList> PropertyList::fromBytes(const std::string& bytes) {
  if (bytes.empty() || bytes.size() > MAX_PLIST_BYTES) return std::nullopt;
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  // Success is judged by the root alone, which stays null when nothing was parsed.
  if (!root) return std::nullopt;
  return PropertyList(root);
}

std::optional<PropertyList> dictionaryWithContentsOfFile(const std::string& path) {
  auto bytes = readFileLimited(path, MAX_PLIST_BYTES);
  if (!bytes) return std::nullopt;
  auto list = PropertyList::fromBytes(*bytes);
  // A list whose root is not a dictionary is freed here as the local goes out of scope.
  if (!list || !list->root().isDictionary()) return std::nullopt;
  return list;
}

}  // namespace platform
