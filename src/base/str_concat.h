// strConcat: the first string followed by each further string, in order, up
// to the first absent one; absent when the first string is absent.
#pragma once

#include <initializer_list>
#include <optional>

template <typename Text>
std::optional<Text> strConcat(const std::optional<Text>& first,
                              std::initializer_list<std::optional<Text>> further) {
  if (!first) return std::nullopt;
  Text out = *first;
  for (const auto& piece : further) {
    if (!piece) break;
    out += *piece;
  }
  return out;
}
