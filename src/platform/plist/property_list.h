// Reading property lists (XML and binary) with libplist.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A borrowed view of one node of a parsed property list; valid while the
// PropertyList that holds it lives. A null view stands for "absent".
class PlistRef {
 public:
  explicit PlistRef(void* node = nullptr) : node_(node) {}
  explicit operator bool() const { return node_ != nullptr; }

  bool isDictionary() const;
  bool isArray() const;
  // The entry under key of a dictionary, absent otherwise.
  PlistRef objectForKey(const std::string& key) const;
  // The items of an array (empty for anything else).
  std::vector<PlistRef> arrayItems() const;
  // The text of a string node, absent for any other kind.
  std::optional<std::string> stringValue() const;
  // The node as text for messages: a string as it is, a number as its value
  // (a boolean as 1 or 0), a date, data, arrays and dictionaries in a
  // readable form; "(null)" for an absent node.
  std::string description() const;

 private:
  void* node_;
};

// Owner of a parsed property list.
class PropertyList {
 public:
  PropertyList(PropertyList&&) noexcept = default;
  PropertyList& operator=(PropertyList&&) noexcept = default;
  ~PropertyList();

  // Parses the bytes; absent when they are not a property list (or nest too
  // deeply to parse safely), with the reason in *reason when given.
  static std::optional<PropertyList> fromBytes(const std::string& bytes,
                                               std::string* reason = nullptr);

  PlistRef root() const { return PlistRef(root_.get()); }

 private:
  struct Free {
    void operator()(void* node) const;
  };
  explicit PropertyList(void* root) : root_(root) {}
  std::unique_ptr<void, Free> root_;
};

// The file read as a property list whose root is a dictionary; absent when it
// is missing, unreadable, not a regular file, larger than 16 MiB, not a
// property list, nested too deeply or its root is something else, with the
// reason in *reason when given.
std::optional<PropertyList> dictionaryWithContentsOfFile(const std::string& path,
                                                         std::string* reason = nullptr);

}  // namespace platform
