// The user's languages, as the locale settings of the environment name them,
// for pages to see (the Accept-Language header, navigator.languages).
#pragma once

#include <string>
#include <vector>

namespace platform {

// The languages as tags, most wanted first: LANGUAGE's list, or the locale of
// LC_ALL, LC_MESSAGES or LANG (the first set), "de_DE.UTF-8" giving "de-DE".
// A locale of "C" or "POSIX" (LANGUAGE then does not count, as for the C
// library's messages), or none at all, gives "en-US".
std::vector<std::string> userLanguageTags();

// The languages a page is told of for tags: each tag followed by its
// language alone, then English if none is ({"de-DE"}: "de-DE,de,en"; the
// browser gives them falling weights in the Accept-Language header,
// "de-DE,de;q=0.9,en;q=0.8").
std::string acceptedLanguages(const std::vector<std::string>& tags);

}  // namespace platform
