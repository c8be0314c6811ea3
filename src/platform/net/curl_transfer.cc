#include "platform/net/curl_transfer.h"

namespace platform {

CurlHandle newTransfer(const std::string& url, const TransferBounds& bounds) {
  // Once, before any thread makes a handle (curl_easy_init would otherwise
  // do it on the first handle, unguarded).
  static bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
  CurlHandle handle(curl_easy_init());
  if (!handle) return handle;
  CURL* h = handle.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, bounds.protocols);
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, bounds.protocols);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, bounds.maxRedirects);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, bounds.timeoutSeconds);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  return handle;
}

}  // namespace platform
