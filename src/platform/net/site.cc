#include "platform/net/site.h"

#include <glib.h>
#include <libpsl.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "base/ascii.h"
#include "platform/net/url.h"
#include "platform/system/glib_handles.h"

namespace platform {

namespace {

struct UriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;

UriPtr parseWebURL(const std::string& url) {
  std::string scheme = urlScheme(url);
  if (scheme != "http" && scheme != "https") return nullptr;
  return UriPtr(g_uri_parse(trimmedURLText(url).c_str(), G_URI_FLAGS_NONE, nullptr));
}

// The list the system keeps up to date (Debian's publicsuffix), else the
// one built into the library; read once a run.
const psl_ctx_t* suffixList() {
  struct Deleter {
    void operator()(psl_ctx_t* list) const { psl_free(list); }
  };
  static std::unique_ptr<psl_ctx_t, Deleter> list(psl_latest(nullptr));
  return list ? list.get() : psl_builtin();
}

}  // namespace

std::optional<std::string> urlSiteDomain(const std::string& url) {
  UriPtr uri = parseWebURL(url);
  const char* rawHost = uri ? g_uri_get_host(uri.get()) : nullptr;
  if (!rawHost || !*rawHost) return std::nullopt;
  std::string host = base::asciiLowercase(rawHost);
  if (!host.empty() && host.back() == '.') host.pop_back();
  std::string site = host;
  if (!g_hostname_is_ip_address(host.c_str())) {
    const psl_ctx_t* list = suffixList();
    if (const char* domain = list ? psl_registrable_domain(list, host.c_str()) : nullptr)
      site = domain;
  }
  return site;
}

std::optional<std::string> urlSharingSite(const std::string& url) {
  UriPtr uri = parseWebURL(url);
  if (!uri || g_uri_get_userinfo(uri.get())) return std::nullopt;
  std::optional<std::string> domain = urlSiteDomain(url);
  if (!domain) return std::nullopt;
  return urlScheme(url) + "://" + *domain;
}

bool isFrontPage(const std::string& url) {
  UriPtr uri = parseWebURL(url);
  if (!uri) return false;
  std::string path = g_uri_get_path(uri.get());
  const char* query = g_uri_get_query(uri.get());
  return (path.empty() || path == "/") && (!query || !*query);
}

}  // namespace platform
