// An error handed back to a caller through an optional out-parameter: a
// domain, a numeric code, a description for people and a detail dictionary.
#pragma once

#include <map>
#include <string>

namespace base {

// Extra facts about an error (failing URL, engine error name, ...), sorted by key.
using StringDictionary = std::map<std::string, std::string>;

struct ErrorValue {
  std::string domain;
  int code = 0;
  std::string description;
  StringDictionary userInfo;
};

// A readable rendering of the error as a whole (domain, code, description),
// used where a message shows the error object itself.
std::string describeError(const ErrorValue& error);

// A readable rendering of a dictionary on one line: {key = "value"; other = "value";}
std::string describeDictionary(const StringDictionary& dictionary);

}  // namespace base
