// Rich text: UTF-16 text with attributes (font, colours, underline style) kept
// as runs. Every length, index and range counts UTF-16 code units.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/rich_text/color.h"
#include "platform/rich_text/font.h"

namespace platform {

struct TextRange {
  size_t location = 0;
  size_t length = 0;
  size_t end() const { return location + length; }
  bool operator==(const TextRange&) const = default;
};

enum class AttributeKey {
  Font,             // a Font
  ForegroundColor,  // a Color
  BackgroundColor,  // a Color
  UnderlineStyle,   // an integer: 1 single, 9 double
};

using AttributeValue = std::variant<Font, Color, long>;

// The attributes of one character; absent = not set.
struct Attributes {
  std::optional<Font> font;
  std::optional<Color> foregroundColor;
  std::optional<Color> backgroundColor;
  std::optional<long> underlineStyle;

  std::optional<AttributeValue> get(AttributeKey key) const;
  void set(AttributeKey key, const AttributeValue& value);
  bool operator==(const Attributes&) const = default;
};

class AttributedString {
 public:
  AttributedString() = default;
  explicit AttributedString(std::u16string text, const Attributes& attributes = {});

  const std::u16string& string() const { return text_; }
  size_t length() const { return text_.size(); }

  // The attribute's value at index (absent when unset); *effectiveRange gets
  // the longest range around index, clipped to inRange, over which the value
  // stays equal.
  std::optional<AttributeValue> attribute(AttributeKey key, size_t index,
                                          TextRange* longestEffectiveRange,
                                          TextRange inRange) const;
  // All attributes of the character at index.
  Attributes attributesAt(size_t index) const;

  void addAttribute(AttributeKey key, const AttributeValue& value, TextRange range);
  // Replaces the characters of range (length 0 inserts); the new characters
  // keep their own attributes.
  void replaceCharactersInRange(TextRange range, const AttributedString& replacement);
  // Appending costs the length of what is appended (amortised), whatever
  // the length of this text, so text built piece by piece stays linear.
  void appendAttributedString(const AttributedString& other);
  // Appends the characters of range of source with their attributes.
  void appendSubstring(const AttributedString& source, TextRange range);

 private:
  struct Run {
    size_t length;
    Attributes attributes;
  };
  // Splits the run containing position so that a run starts there; returns
  // the index of that run (runs_.size() at the end).
  size_t splitAt(size_t position);
  void dropEmptyRuns();
  // The index of the run holding position (< length()), found by binary
  // search over the runs' start positions, which are kept up to date lazily.
  size_t runIndexAt(size_t position) const;
  size_t runStart(size_t runIndex) const;
  void invalidateStarts() { startsValid_ = false; }

  std::u16string text_;
  std::vector<Run> runs_;
  mutable std::vector<size_t> starts_;
  mutable bool startsValid_ = false;
};

// Parses HTML bytes into rich text (see attributed_string_html_import.cc for the rules);
// unreadable or empty input gives empty rich text.
AttributedString attributedStringWithHTML(const std::string& html);

}  // namespace platform
