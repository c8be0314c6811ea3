// What a self-update is given: the build's settings (the update site, the
// publisher's key, the bounds of a download), which environment variables of
// the same names may change for staging and tests. Read once at the
// program's start (app/settings.cc) and handed to the updater.
#pragma once

#include <cstdint>
#include <string>

namespace update {

struct UpdateSettings {
  // updateSiteBaseURL: https://, without a trailing slash.
  std::string siteBaseURL;
  // The publisher's public key, base64 of 32 bytes; "" refuses installs.
  std::string publicKey;
  // The archive's size, and its contents once extracted.
  uint64_t maxArchiveBytes = 0, maxExtractedBytes = 0;
  // The whole download, and how long it may stay below LOW_SPEED_BYTES_PER_SECOND.
  long downloadSeconds = 0, lowSpeedSeconds = 0;
  // A file of further trusted certificates (CURL_CA_BUNDLE, as curl reads it); "" for none.
  std::string caBundle;
};

// The build's own values.
UpdateSettings builtInUpdateSettings();

// Whether an address may be the update site: https:// with a host.
bool isUsableUpdateSite(const std::string& url);

// The address without its trailing slashes.
std::string withoutTrailingSlash(std::string url);

}  // namespace update
