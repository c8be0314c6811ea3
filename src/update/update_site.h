// The update site's base address: the build setting SNAPGLYPH_UPDATE_SITE_URL,
// which the environment variable of the same name may override for staging
// and tests. Only https:// addresses are used.
#pragma once

#include <optional>
#include <string>

namespace update {

// The base address without a trailing slash.
std::string updateSiteBaseURL();

// Why the environment's SNAPGLYPH_UPDATE_SITE_URL cannot be used (not an
// https:// address with a host), or absent when it is unset or usable.
std::optional<std::string> updateSiteSettingProblem();

}  // namespace update
