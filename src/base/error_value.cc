/*
 * Renders errors and their detail dictionaries as text for messages.
 */
#include "base/error_value.h"

namespace base {

std::string describeError(const ErrorValue& error) {
  return "Error Domain=" + error.domain + " Code=" + std::to_string(error.code) + " \"" +
         error.description + "\"";
}

std::string describeDictionary(const StringDictionary& dictionary) {
  std::string text = "{";
  for (const auto& [key, value] : dictionary) text += key + " = \"" + value + "\"; ";
  // Each entry ends in "; ", so the last space goes; an empty dictionary must keep its brace.
  if (!dictionary.empty()) text.pop_back();
  return text + "}";
}

}  // namespace base
