// One libcurl transfer as the program's HTTP requests make them: a handle
// that owns itself, for one URL over the protocols given (the redirects
// too), within a time bound, without signals (the program has threads).
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

namespace platform {

struct CurlFree {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlFree>;

struct TransferBounds {
  const char* protocols;  // "https", or "http,https"; redirects may only go there
  long maxRedirects;
  long timeoutSeconds;
};

// Null when libcurl cannot start a transfer.
CurlHandle newTransfer(const std::string& url, const TransferBounds& bounds);

}  // namespace platform
