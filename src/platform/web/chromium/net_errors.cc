/*
 * Turns a failed load into an error value. The overload that takes an error name looks up its
 * number and hands both to the overload that takes a code, so the domain and the masked URL are
 * filled in at one place. Callers with a description of their own use that one directly.
 */
#include "platform/web/chromium/net_errors.h"

#include <map>

#include "platform/net/url.h"

namespace platform::chromium {

int netErrorCode(const std::string& errorName) {
  // Built once, on the first call. A name must match whole, with its "net::" prefix.
  static const std::map<std::string, int> codes = {
      {"net::ERR_FAILED", -2},
      {"net::ERR_ABORTED", -3},
      {"net::ERR_FILE_NOT_FOUND", -6},
      {"net::ERR_TIMED_OUT", -7},
      {"net::ERR_ACCESS_DENIED", -10},
      {"net::ERR_BLOCKED_BY_CLIENT", -20},
      {"net::ERR_BLOCKED_BY_RESPONSE", -27},
      {"net::ERR_CONNECTION_CLOSED", -100},
      {"net::ERR_CONNECTION_RESET", -101},
      {"net::ERR_CONNECTION_REFUSED", -102},
      {"net::ERR_CONNECTION_ABORTED", -103},
      {"net::ERR_CONNECTION_FAILED", -104},
      {"net::ERR_NAME_NOT_RESOLVED", -105},
      {"net::ERR_INTERNET_DISCONNECTED", -106},
      {"net::ERR_SSL_PROTOCOL_ERROR", -107},
      {"net::ERR_ADDRESS_UNREACHABLE", -109},
      {"net::ERR_CONNECTION_TIMED_OUT", -118},
      {"net::ERR_NAME_RESOLUTION_FAILED", -137},
      {"net::ERR_CERT_COMMON_NAME_INVALID", -200},
      {"net::ERR_CERT_DATE_INVALID", -201},
      {"net::ERR_CERT_AUTHORITY_INVALID", -202},
      {"net::ERR_INVALID_URL", -300},
      {"net::ERR_DISALLOWED_URL_SCHEME", -301},
      {"net::ERR_UNKNOWN_URL_SCHEME", -302},
      {"net::ERR_TOO_MANY_REDIRECTS", -310},
      {"net::ERR_UNSAFE_PORT", -312},
      {"net::ERR_INVALID_RESPONSE", -320},
      {"net::ERR_EMPTY_RESPONSE", -324},
      {"net::ERR_INVALID_AUTH_CREDENTIALS", -338},
      {"net::ERR_HTTP_RESPONSE_CODE_FAILURE", -379},
  };
  auto it = codes.find(errorName);
  // An unlisted name gets the same -2 as net::ERR_FAILED, so the code alone does not tell the two
  // apart.
  return it == codes.end() ? -2 : it->second;
}

base::ErrorValue loadError(int code, const std::string& description, const std::string& url) {
  // URLs are shown to people: a password in them is not.
  return base::ErrorValue{
      WEB_ERROR_DOMAIN, code, description, {{"URL", urlWithPasswordMasked(url)}}};
}

base::ErrorValue loadError(const std::string& errorName, const std::string& url) {
  // The name doubles as the description: net::ERR_TIMED_OUT gives code -7 with that text.
  base::ErrorValue error = loadError(netErrorCode(errorName), errorName, url);
  // Kept since the code may be the fallback; errors made from an explicit code carry no ErrorName.
  error.userInfo["ErrorName"] = errorName;
  return error;
}

}  // namespace platform::chromium
