/*
 * Stores text beside a list of runs, where the run lengths add up to the text length and empty
 * text has no runs. Edits first split runs at the range's borders, so that whole runs can be
 * changed, erased or inserted. Lookups go through a lazily built table of run starts, which
 * splitting and removing discard but appending extends in place.
 */
#include "platform/rich_text/attributed_string.h"

#include <algorithm>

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

// A value whose type does not fit the key is ignored and leaves the attribute as it was.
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

// Rebuilds the table as running sums when it is stale: run lengths 3, 2, 4 give starts 0, 3, 5. An
// index past the last run gives the text length.
size_t AttributedString::runStart(size_t runIndex) const {
  if (!startsValid_) {
    starts_.resize(runs_.size());
    size_t start = 0;
    for (size_t i = 0; i < runs_.size(); ++i) {
      starts_[i] = start;
      start += runs_[i].length;
    }
    startsValid_ = true;
  }
  return runIndex < starts_.size() ? starts_[runIndex] : text_.size();
}

size_t AttributedString::runIndexAt(size_t position) const {
  runStart(0);  // brings the starts up to date
  // Finds the first start beyond position and steps back one: with starts 0, 3, 5, position 4
  // stops at index 2 and yields run 1. Position must lie inside the text, because with no runs the
  // subtraction would wrap.
  auto after = std::upper_bound(starts_.begin(), starts_.end(), position);
  return static_cast<size_t>(after - starts_.begin()) - 1;
}

Attributes AttributedString::attributesAt(size_t index) const {
  if (index >= text_.size()) return {};
  return runs_[runIndexAt(index)].attributes;
}

std::optional<AttributeValue> AttributedString::attribute(AttributeKey key, size_t index,
                                                          TextRange* effective,
                                                          TextRange inRange) const {
  if (index >= text_.size()) {
    if (effective) *effective = TextRange{index, 0};
    return std::nullopt;
  }
  size_t runIndex = runIndexAt(index);
  size_t start = runStart(runIndex);
  std::optional<AttributeValue> value = runs_[runIndex].attributes.get(key);
  if (effective) {
    size_t low = start, high = start + runs_[runIndex].length;
    size_t left = runIndex;
    // Neighbouring runs may agree on this key while differing in others, or be equal halves left
    // by a split, so the range grows across them. Growth stops once it reaches inRange, which
    // bounds the work; the clipping below trims the overshoot.
    while (left > 0 && low > inRange.location && runs_[left - 1].attributes.get(key) == value) {
      --left;
      low -= runs_[left].length;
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

// With run lengths 3, 2, 4, splitting at 4 finds run 1 starting at 3, shortens it to 1, inserts a
// tail of 3 + 2 - 4 = 1 after it and returns 2. A position already on a border changes nothing.
size_t AttributedString::splitAt(size_t position) {
  if (position >= text_.size()) return runs_.size();
  size_t i = runIndexAt(position);
  size_t start = runStart(i);
  if (position == start) return i;
  // The tail is measured before the run is shortened, as it needs the old length.
  Run tail{start + runs_[i].length - position, runs_[i].attributes};
  runs_[i].length = position - start;
  runs_.insert(runs_.begin() + static_cast<long>(i) + 1, tail);
  invalidateStarts();
  return i + 1;
}

// Discards the start table even when no run is removed; replaceCharactersInRange relies on this
// after erasing and inserting runs.
void AttributedString::dropEmptyRuns() {
  std::erase_if(runs_, [](const Run& run) { return run.length == 0; });
  invalidateStarts();
}

void AttributedString::addAttribute(AttributeKey key, const AttributeValue& value,
                                    TextRange range) {
  if (range.location >= text_.size() || range.length == 0) return;
  size_t end = std::min(range.end(), text_.size());
  size_t first = splitAt(range.location);
  // The end lies after range.location, so this second split inserts behind first and leaves that
  // index valid.
  size_t last = splitAt(end);
  for (size_t i = first; i < last; ++i) runs_[i].attributes.set(key, value);
}

void AttributedString::replaceCharactersInRange(TextRange range,
                                                const AttributedString& replacement) {
  size_t location = std::min(range.location, text_.size());
  if (location == text_.size()) {
    appendAttributedString(replacement);
    return;
  }
  size_t end = std::min(range.end(), text_.size());
  // Both splits come before the text changes, since they measure against its current length. For
  // an empty range they return the same index, so nothing is erased and the replacement is purely
  // inserted.
  size_t first = splitAt(location);
  size_t last = splitAt(end);
  runs_.erase(runs_.begin() + static_cast<long>(first), runs_.begin() + static_cast<long>(last));
  runs_.insert(runs_.begin() + static_cast<long>(first), replacement.runs_.begin(),
               replacement.runs_.end());
  text_.replace(location, end - location, replacement.text_);
  dropEmptyRuns();
}

void AttributedString::appendAttributedString(const AttributedString& other) {
  appendSubstring(other, TextRange{0, other.length()});
}

void AttributedString::appendSubstring(const AttributedString& source, TextRange range) {
  size_t location = std::min(range.location, source.length());
  size_t end = std::min(range.end(), source.length());
  if (location >= end) return;
  // Appending a string to itself goes through a copy, because the loop below would otherwise read
  // runs_ while growing it.
  if (&source == this) {
    AttributedString copy = source;
    appendSubstring(copy, range);
    return;
  }
  text_.append(source.text_, location, end - location);
  size_t i = source.runIndexAt(location);
  size_t position = location;
  while (position < end) {
    size_t runEnd = source.runStart(i) + source.runs_[i].length;
    size_t piece = std::min(runEnd, end) - position;
    // text_ already holds the whole appended range: the new run starts
    // before what follows it.
    size_t after = end - position - piece;
    // Equal attributes extend the last run, whose start does not move, so the start table needs no
    // change.
    if (!runs_.empty() && runs_.back().attributes == source.runs_[i].attributes) {
      runs_.back().length += piece;
    } else {
      // A valid table is extended rather than discarded, which spares a full rebuild on the next
      // lookup. Appending pieces of 2 and 3 to 3 units makes the text 8 long, and the new runs
      // start at 8 - 3 - 2 = 3 and 8 - 0 - 3 = 5.
      if (startsValid_) starts_.push_back(text_.size() - after - piece);
      runs_.push_back({piece, source.runs_[i].attributes});
    }
    position += piece;
    ++i;
  }
}

}  // namespace platform
