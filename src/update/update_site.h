// The update site's base address: the build setting SNAPGLYPH_UPDATE_SITE_URL,
// which the environment variable of the same name may override for staging
// and tests. Only https:// addresses are used.
#pragma once

#include <string>

// The base address without a trailing slash.
std::string updateSiteBaseURL();
