// printf-style formatting with "%@" for objects, type-checked at the call:
// every argument becomes a FormatArg, so no C varargs are involved.
//   "%@"  a string, an optional string ("(null)" when absent), an error, a
//         dictionary, a TextBlock
//   "%s"  a C string or string
//   "%d", "%i"  an integer
//   "%%"  a percent sign
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/error_value.h"

// The texts an argument inserts are shown as printableText() shows them:
// whatever comes from outside cannot act on the terminal. Only the format
// itself is written as it stands.

// Text of several lines (a program's output): its line feeds and tabs stay.
struct TextBlock {
  std::string text;
};

class FormatArg {
 public:
  enum class Kind { Text, Absent, Integer };

  FormatArg(const std::string& text) : kind_(Kind::Text), text_(text) {}
  FormatArg(std::string_view text) : kind_(Kind::Text), text_(text) {}
  FormatArg(const char* text) : kind_(text ? Kind::Text : Kind::Absent), text_(text ? text : "") {}
  FormatArg(const std::optional<std::string>& text)
      : kind_(text ? Kind::Text : Kind::Absent), text_(text.value_or("")) {}
  FormatArg(const base::ErrorValue& error) : kind_(Kind::Text), text_(base::describeError(error)) {}
  FormatArg(const base::StringDictionary& dictionary)
      : kind_(Kind::Text), text_(base::describeDictionary(dictionary)) {}
  FormatArg(const TextBlock& block) : kind_(Kind::Text), text_(block.text), keepLines_(true) {}
  template <typename Int, typename = std::enable_if_t<std::is_integral_v<Int>>>
  FormatArg(Int value) : kind_(Kind::Integer), integer_(static_cast<int64_t>(value)) {}

  // The text this argument inserts for the conversion character c.
  std::string render(char c) const;

 private:
  Kind kind_;
  std::string text_;
  int64_t integer_ = 0;
  bool keepLines_ = false;
};

namespace base {
// A time for messages: "1 second", "20 seconds", "1.5 seconds".
std::string secondsText(double seconds);
}  // namespace base

// Builds the message; a conversion without an argument inserts nothing.
std::string formatString(std::string_view format, std::initializer_list<FormatArg> args);
