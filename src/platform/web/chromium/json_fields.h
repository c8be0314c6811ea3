// Type-checked reads of DevTools messages. The browser is outside input too:
// a field of an unexpected type reads as absent (empty text, empty object,
// the fallback number), never as an exception.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace platform::chromium {

using Json = nlohmann::json;

// The text under key, or "" when missing or not text.
inline std::string textField(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The object under key, or an empty object when missing or not an object.
inline const Json& objectField(const Json& object, const char* key) {
  static const Json empty = Json::object();
  if (!object.is_object()) return empty;
  auto it = object.find(key);
  return it != object.end() && it->is_object() ? *it : empty;
}

// The array under key, or an empty array.
inline const Json& arrayField(const Json& object, const char* key) {
  static const Json empty = Json::array();
  if (!object.is_object()) return empty;
  auto it = object.find(key);
  return it != object.end() && it->is_array() ? *it : empty;
}

inline bool boolField(const Json& object, const char* key, bool fallback = false) {
  if (!object.is_object()) return fallback;
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// A number under key that fits an int, else the fallback.
inline int intField(const Json& object, const char* key, int fallback = 0) {
  if (!object.is_object()) return fallback;
  auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return fallback;
  double value = it->get<double>();
  if (!(value >= -2147483648.0 && value <= 2147483647.0)) return fallback;
  return static_cast<int>(value);
}

inline double numberField(const Json& object, const char* key, double fallback = 0) {
  if (!object.is_object()) return fallback;
  auto it = object.find(key);
  return it != object.end() && it->is_number() ? it->get<double>() : fallback;
}

}  // namespace platform::chromium
