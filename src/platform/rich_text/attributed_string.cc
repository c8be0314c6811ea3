#include "platform/rich_text/attributed_string.h"

namespace platform {

std::optional<AttributeValue> Attributes::get(AttributeKey key) const {
  switch (key) {
    case AttributeKey::Font:
      if (font) return *font;
      break;
    case AttributeKey::ForegroundColor:
      if (foregroundColor) return *foregroundColor;
      break;
    case AttributeKey::BackgroundColor:
      if (backgroundColor) return *backgroundColor;
      break;
    case AttributeKey::UnderlineStyle:
      if (underlineStyle) return *underlineStyle;
      break;
  }
  return std::nullopt;
}

void Attributes::set(AttributeKey key, const AttributeValue& value) {
  switch (key) {
    case AttributeKey::Font:
      if (auto* f = std::get_if<Font>(&value)) font = *f;
      break;
    case AttributeKey::ForegroundColor:
      if (auto* c = std::get_if<Color>(&value)) foregroundColor = *c;
      break;
    case AttributeKey::BackgroundColor:
      if (auto* c = std::get_if<Color>(&value)) backgroundColor = *c;
      break;
    case AttributeKey::UnderlineStyle:
      if (auto* n = std::get_if<long>(&value)) underlineStyle = *n;
      break;
  }
}

AttributedString::AttributedString(std::u16string text, const Attributes& attributes)
    : text_(std::move(text)) {
  if (!text_.empty()) runs_.push_back({text_.size(), attributes});
}

Attributes AttributedString::attributesAt(size_t index) const {
  size_t start = 0;
  for (const Run& run : runs_) {
    if (index < start + run.length) return run.attributes;
    start += run.length;
  }
  return {};
}

std::optional<AttributeValue> AttributedString::attribute(AttributeKey key, size_t index,
                                                          TextRange* effective,
                                                          TextRange inRange) const {
  if (index >= text_.size()) {
    if (effective) *effective = TextRange{index, 0};
    return std::nullopt;
  }
  // Find the run holding index.
  size_t runIndex = 0, runStart = 0;
  while (runIndex < runs_.size() && index >= runStart + runs_[runIndex].length)
    runStart += runs_[runIndex++].length;
  std::optional<AttributeValue> value = runs_[runIndex].attributes.get(key);
  if (effective) {
    size_t low = runStart, high = runStart + runs_[runIndex].length;
    size_t left = runIndex, leftStart = runStart;
    while (left > 0 && low > inRange.location && runs_[left - 1].attributes.get(key) == value) {
      --left;
      leftStart -= runs_[left].length;
      low = leftStart;
    }
    size_t right = runIndex;
    while (right + 1 < runs_.size() && high < inRange.end() &&
           runs_[right + 1].attributes.get(key) == value) {
      ++right;
      high += runs_[right].length;
    }
    low = std::max(low, inRange.location);
    high = std::min(high, inRange.end());
    *effective = TextRange{low, high > low ? high - low : 0};
  }
  return value;
}

size_t AttributedString::splitAt(size_t position) {
  size_t start = 0;
  for (size_t i = 0; i < runs_.size(); ++i) {
    if (position == start) return i;
    if (position < start + runs_[i].length) {
      Run tail{start + runs_[i].length - position, runs_[i].attributes};
      runs_[i].length = position - start;
      runs_.insert(runs_.begin() + static_cast<long>(i) + 1, tail);
      return i + 1;
    }
    start += runs_[i].length;
  }
  return runs_.size();
}

void AttributedString::dropEmptyRuns() {
  std::erase_if(runs_, [](const Run& run) { return run.length == 0; });
}

void AttributedString::addAttribute(AttributeKey key, const AttributeValue& value,
                                    TextRange range) {
  if (range.location >= text_.size() || range.length == 0) return;
  size_t end = std::min(range.end(), text_.size());
  size_t first = splitAt(range.location);
  size_t last = splitAt(end);
  for (size_t i = first; i < last; ++i) runs_[i].attributes.set(key, value);
}

void AttributedString::replaceCharactersInRange(TextRange range,
                                                const AttributedString& replacement) {
  size_t location = std::min(range.location, text_.size());
  size_t end = std::min(range.end(), text_.size());
  size_t first = splitAt(location);
  size_t last = splitAt(end);
  runs_.erase(runs_.begin() + static_cast<long>(first), runs_.begin() + static_cast<long>(last));
  runs_.insert(runs_.begin() + static_cast<long>(first), replacement.runs_.begin(),
               replacement.runs_.end());
  text_.replace(location, end - location, replacement.text_);
  dropEmptyRuns();
}

void AttributedString::appendAttributedString(const AttributedString& other) {
  replaceCharactersInRange(TextRange{text_.size(), 0}, other);
}

}  // namespace platform
