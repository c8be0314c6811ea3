/*
 * Counts and replaces plain substrings.
 */
#include "support/text.h"

int countOf(const std::string& text, const std::string& needle) {
  int n = 0;
  // Moving on by one finds overlaps: "aa" occurs twice in "aaa".
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  // Resuming behind the inserted text keeps it from being replaced again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}
