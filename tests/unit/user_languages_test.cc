// The user's languages from the locale settings of the environment.
#include "platform/system/user_languages.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(UserLanguages, FromTheLocaleSettingsInTheirOrder) {
  struct Case {
    const char *language, *all, *messages, *lang;
    const char* languages;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, "de_DE.UTF-8", "de-DE,de,en"},
      {nullptr, nullptr, nullptr, "C", "en-US,en"},
      {nullptr, nullptr, nullptr, "POSIX", "en-US,en"},
      {nullptr, nullptr, nullptr, nullptr, "en-US,en"},
      {"fr:de", nullptr, nullptr, "de_DE.UTF-8", "fr,de,en"},
      {"fr", nullptr, nullptr, "C.UTF-8", "en-US,en"},  // C: LANGUAGE does not count
      {nullptr, "pt_BR.UTF-8", "sv_SE.UTF-8", "de_DE.UTF-8", "pt-BR,pt,en"},
      {nullptr, nullptr, "sv_SE.UTF-8@euro", "de_DE.UTF-8", "sv-SE,sv,en"},
      {nullptr, nullptr, nullptr, "en_GB.UTF-8", "en-GB,en"},
      {"", nullptr, nullptr, "nl_NL", "nl-NL,nl,en"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.languages);
    for (auto [name, value] : {std::pair{"LANGUAGE", c.language}, std::pair{"LC_ALL", c.all},
                               std::pair{"LC_MESSAGES", c.messages}, std::pair{"LANG", c.lang}}) {
      if (value)
        ::setenv(name, value, 1);
      else
        ::unsetenv(name);
    }
    EXPECT_EQ(platform::acceptedLanguages(platform::userLanguageTags()), c.languages);
  }
}
