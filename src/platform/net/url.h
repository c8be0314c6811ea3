// Small operations on URL text: the scheme, the origin, resolving a link
// against a document's address, and hiding a password for display.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The URL text as a browser reads it: leading and trailing blanks and control
// characters removed, tabs and line breaks inside dropped.
std::string trimmedURLText(const std::string& url);

// The scheme in lower case ("http", "view-source", ...), or "" when the text
// does not begin with one.
std::string urlScheme(const std::string& url);

// "scheme://host[:port]" of an http or https URL; absent for other URLs.
std::optional<std::string> urlOrigin(const std::string& url);

// reference resolved against base (as a link's href against the document's
// base URL); absent when either cannot be parsed.
std::optional<std::string> resolveURL(const std::string& base, const std::string& reference);

// The URL with the password of its user information replaced by "***"
// ("http://ann:***@host/"), and the values of its token parameters too
// ("ws://farm/?token=***"); unchanged when it holds none.
std::string urlWithPasswordMasked(const std::string& url);

// The bytes a data: URL holds (base64 or percent-encoded), at most maxBytes;
// absent for other URLs, damaged ones and larger contents.
std::optional<std::string> decodeDataURL(const std::string& url, size_t maxBytes);

}  // namespace platform
