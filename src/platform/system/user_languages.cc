#include "platform/system/user_languages.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace platform {

namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool isPosixLocale(const std::string& locale) {
  return locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0;
}

// "de_DE.UTF-8@euro" -> "de-DE"; "" for what is no language.
std::string tagOf(std::string locale) {
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || isPosixLocale(locale)) return {};
  std::replace(locale.begin(), locale.end(), '_', '-');
  for (char c : locale)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-')) return {};
  return locale;
}

}  // namespace

std::vector<std::string> userLanguageTags() {
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    locale = variable(name);
    if (!locale.empty()) break;
  }
  std::vector<std::string> tags;
  if (!locale.empty() && !isPosixLocale(locale)) {
    std::istringstream list(variable("LANGUAGE"));
    for (std::string entry; std::getline(list, entry, ':');)
      if (std::string tag = tagOf(entry); !tag.empty()) tags.push_back(tag);
    if (tags.empty())
      if (std::string tag = tagOf(locale); !tag.empty()) tags.push_back(tag);
  }
  if (tags.empty()) tags.push_back("en-US");
  return tags;
}

std::string acceptedLanguages(const std::vector<std::string>& tags) {
  std::vector<std::string> languages;
  auto add = [&](const std::string& tag) {
    if (std::find(languages.begin(), languages.end(), tag) == languages.end())
      languages.push_back(tag);
  };
  bool english = false;
  for (const std::string& tag : tags) {
    add(tag);
    std::string language = tag.substr(0, tag.find('-'));
    add(language);
    english = english || language == "en";
  }
  if (!english) add("en");
  std::string list;
  for (const std::string& language : languages) list += (list.empty() ? "" : ",") + language;
  return list;
}

}  // namespace platform
