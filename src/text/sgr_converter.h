// SgrConverter: converts between text carrying ANSI SGR escape sequences
// (ESC "[" codes "m") and rich text, with the mapping between SGR colour codes
// and colours in both directions.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rich_text/attributed_string.h"

namespace text {

// One SGR code and where it stands in the text without escape sequences.
struct CodeAndLocation {
  uint32_t code = 0;
  uint32_t location = 0;
  bool operator==(const CodeAndLocation&) const = default;
};

// An attribute over a range of the clean text, opened by one code.
struct AttributeRun {
  platform::TextRange range;
  platform::AttributeKey attributeName;
  platform::AttributeValue attributeValue;
};

// Hue, saturation and brightness as 32-bit floats.
struct HSB {
  float hue = 0, saturation = 0, brightness = 0;
};

HSB makeHSB(float hue, float saturation, float brightness);
// The colour's HSB in calibrated RGB; (0, 0, 0) when it cannot be converted.
HSB getHSBFromColor(const platform::Color& color);
// True when epsilon > |a - b| (the difference taken in single precision).
bool floatsEqual(float a, float b, float epsilon);

using AnsiColorMap = std::map<uint32_t, platform::Color>;

class SgrConverter {
 public:
  SgrConverter();

  const platform::Font& font() const { return font_; }
  void setFont(const platform::Font& font) { font_ = font; }
  const std::shared_ptr<AnsiColorMap>& ansiColors() const { return ansiColors_; }
  void setAnsiColors(std::shared_ptr<AnsiColorMap> colors) { ansiColors_ = std::move(colors); }
  const platform::Color& defaultStringColor() const { return defaultStringColor_; }
  void setDefaultStringColor(const platform::Color& color) { defaultStringColor_ = color; }

  // Whether code ends the formatting that the opening code introduced.
  bool sgrCode(long code, long endsFormattingIntroducedByCode) const;
  // The colour for a code: a custom one from ansiColors, else the default table.
  platform::Color colorForSGRCode(long code) const;
  // The code whose colour equals the colour exactly on the given side, or -1.
  long sgrCodeForColor(const platform::Color& color, bool isForegroundColor) const;
  // The exact code, else the nearest in HSB terms; -1 for an absent colour.
  long closestSGRCodeForColor(const std::optional<platform::Color>& color,
                              bool isForegroundColor) const;

  // Escaped text to codes: the codes of every SGR sequence with its clean
  // location; cleanString receives the text without any escape sequence.
  std::optional<std::vector<CodeAndLocation>> escapeCodesForString(
      const std::optional<std::u16string>& text, std::u16string* cleanString) const;
  // The attribute runs the codes open, each ended by the next code that ends it.
  std::optional<std::vector<AttributeRun>> attributesForString(
      const std::optional<std::u16string>& text, std::u16string* cleanString) const;
  // Escaped text to rich text over the base font and default colour.
  std::optional<platform::AttributedString> attributedStringWithANSIEscapedString(
      const std::optional<std::u16string>& text) const;

  // Rich text to escaped text: one code at the start of each attribute's runs.
  std::u16string ansiEscapedStringWithAttributedString(
      const platform::AttributedString& text) const;
  // The clean text with one escape sequence inserted per record (sorted by
  // location, stable; records beyond the end are dropped).
  std::u16string ansiEscapedStringWithCodesAndLocations(std::vector<CodeAndLocation> codes,
                                                        const std::u16string& cleanString) const;

 private:
  platform::Font font_;
  std::shared_ptr<AnsiColorMap> ansiColors_;
  platform::Color defaultStringColor_;
};

}  // namespace text
