#include "platform/net/url.h"

#include <algorithm>
#include <cstring>

#include "base/ascii.h"
#include "base/base64.h"
#include "platform/system/glib_handles.h"

namespace platform {

namespace {

bool isBlankOrControl(unsigned char c) {
  return c <= 0x20;
}

// Offset of the ":" that ends the scheme, or npos.
size_t schemeEnd(const std::string& text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return std::string::npos;
  for (size_t i = 1; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ':') return i;
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::string::npos;
  }
  return std::string::npos;
}

}  // namespace

std::string trimmedURLText(const std::string& url) {
  size_t begin = 0, end = url.size();
  while (begin < end && isBlankOrControl(static_cast<unsigned char>(url[begin]))) ++begin;
  while (end > begin && isBlankOrControl(static_cast<unsigned char>(url[end - 1]))) --end;
  std::string out;
  out.reserve(end - begin);
  for (size_t i = begin; i < end; ++i)
    if (url[i] != '\t' && url[i] != '\n' && url[i] != '\r') out += url[i];
  return out;
}

std::string urlScheme(const std::string& url) {
  std::string text = trimmedURLText(url);
  size_t colon = schemeEnd(text);
  if (colon == std::string::npos) return {};
  return base::asciiLowercase(text.substr(0, colon));
}

std::optional<std::string> urlOrigin(const std::string& url) {
  std::string scheme = urlScheme(url);
  if (scheme != "http" && scheme != "https") return std::nullopt;
  GError* error = nullptr;
  GUri* uri = g_uri_parse(trimmedURLText(url).c_str(), G_URI_FLAGS_NONE, &error);
  if (!uri) {
    g_clear_error(&error);
    return std::nullopt;
  }
  std::optional<std::string> origin;
  if (const char* host = g_uri_get_host(uri); host && *host) {
    bool ipv6 = std::strchr(host, ':') != nullptr;
    std::string text = scheme;
    text += "://";
    if (ipv6) text += '[';
    text += host;
    if (ipv6) text += ']';
    if (int port = g_uri_get_port(uri); port > 0) {
      text += ':';
      text += std::to_string(port);
    }
    origin = std::move(text);
  }
  g_uri_unref(uri);
  return origin;
}

std::optional<std::string> resolveURL(const std::string& base, const std::string& reference) {
  GErrorOwner error;
  GCharPtr resolved(g_uri_resolve_relative(base.c_str(), trimmedURLText(reference).c_str(),
                                           G_URI_FLAGS_ENCODED, error.out()));
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

namespace {

// The URL with the values of its query's token parameters ("token",
// "access_token") replaced by "***".
std::string withTokensMasked(const std::string& url) {
  size_t query = url.find('?');
  if (query == std::string::npos) return url;
  size_t end = url.find('#', query);
  if (end == std::string::npos) end = url.size();
  std::string out = url.substr(0, query + 1);
  for (size_t at = query + 1; at <= end;) {
    size_t next = url.find_first_of("&;", at);
    if (next == std::string::npos || next > end) next = end;
    std::string parameter = url.substr(at, next - at);
    size_t equals = parameter.find('=');
    std::string key = base::asciiLowercase(parameter.substr(0, equals));
    if (equals != std::string::npos && (key == "token" || key == "access_token"))
      parameter = parameter.substr(0, equals + 1) + "***";
    out += parameter;
    if (next < end) out += url[next];
    at = next + 1;
  }
  return out + url.substr(end);
}

std::string withPasswordMasked(const std::string& url);

}  // namespace

std::string urlWithPasswordMasked(const std::string& url) {
  return withTokensMasked(withPasswordMasked(url));
}

namespace {

std::string withPasswordMasked(const std::string& url) {
  // The user information where a browser finds it: after "//", or for the
  // web's own schemes after any run of slashes and backslashes, none
  // included ("http:ann:pw@host" is http://ann:pw@host to a browser).
  std::string scheme = urlScheme(url);
  if (scheme.empty()) return url;
  size_t authority = url.find(':') + 1;
  bool special =
      scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp";
  if (special) {
    while (authority < url.size() && (url[authority] == '/' || url[authority] == '\\')) ++authority;
  } else if (url.compare(authority, 2, "//") == 0) {
    authority += 2;
  } else {
    return url;
  }
  size_t authorityEnd = url.find_first_of(special ? "/\\?#" : "/?#", authority);
  if (authorityEnd == std::string::npos) authorityEnd = url.size();
  size_t at = url.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
  if (at == std::string::npos || at < authority) return url;
  size_t colon = url.find(':', authority);
  if (colon == std::string::npos || colon > at) return url;
  return url.substr(0, colon + 1) + "***" + url.substr(at);
}

}  // namespace

std::optional<std::string> decodeDataURL(const std::string& url, size_t maxBytes) {
  std::string text = trimmedURLText(url);
  if (urlScheme(text) != "data") return std::nullopt;
  size_t comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  std::string header = base::asciiLowercase(text.substr(5, comma - 5));
  std::string payload = text.substr(comma + 1);
  // Percent-encoding may appear in both forms.
  GBytesPtr unescaped(g_uri_unescape_bytes(payload.c_str(), payload.size(), nullptr, nullptr));
  if (!unescaped) return std::nullopt;
  gsize size = 0;
  const char* data = static_cast<const char*>(g_bytes_get_data(unescaped.get(), &size));
  std::string bytes(data ? data : "", size);
  bool base64 = header.size() >= 7 && header.compare(header.size() - 7, 7, ";base64") == 0;
  if (base64) {
    if (bytes.size() / 4 * 3 > maxBytes + 3) return std::nullopt;
    bytes = decodeBase64Text(bytes);
  }
  if (bytes.size() > maxBytes) return std::nullopt;
  return bytes;
}

}  // namespace platform
