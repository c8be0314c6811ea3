// The site of a URL as browsers count sites, without its scheme: its
// registrable domain ("example.co.uk" for https://www.shop.example.co.uk/a),
// read with the public suffix list (libpsl); an IP address, or a name that
// is a suffix itself (localhost), is a site of its own.
#pragma once

#include <optional>
#include <string>

namespace platform {

// Absent for URLs that are not http or https, or have no host.
std::optional<std::string> urlSiteDomain(const std::string& url);

// The site pages of the URL share a private window with: its scheme and
// site domain ("https://example.co.uk"). Absent where a page must have a
// window of its own: URLs that are not http or https, have no host, or carry
// credentials (what they log into must reach no other page).
std::optional<std::string> urlSharingSite(const std::string& url);

// Whether the http(s) URL is a site's front page: no path beyond "/" and
// no query.
bool isFrontPage(const std::string& url);

}  // namespace platform
