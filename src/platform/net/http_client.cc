/*
 * Performs a blocking HTTPS GET and checks the URLs and status codes that go with it. httpGet
 * places a Transfer on its stack and gives libcurl its address; while curl_easy_perform runs,
 * onHeader and onBody fill the response in it and note when the body exceeds the limit. Afterwards
 * httpGet uses those notes to tell a deliberate stop from a real failure.
 */
#include "platform/net/http_client.h"

#include <glib.h>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "base/ascii.h"
#include "base/reason.h"
#include "platform/net/curl_transfer.h"

namespace platform {

namespace {

constexpr long TIMEOUT_SECONDS = 10;

struct Transfer {
  HttpResponse response;
  HttpRequestOptions options;
  bool tooLarge = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  size_t bytes = size * count;
  std::string& body = transfer->response.body;
  // A body of exactly maxBodyBytes passes. With a limit of 100, 80 bytes held and 50 arriving,
  // cutting appends 20 more; without cutting, the piece is dropped and the request fails.
  if (body.size() + bytes > transfer->options.maxBodyBytes) {
    if (transfer->options.cutLongBody) {
      body.append(data, transfer->options.maxBodyBytes - body.size());
      transfer->response.bodyCut = true;
    } else {
      transfer->tooLarge = true;
    }
    // Returning fewer bytes than were delivered makes libcurl stop with CURLE_WRITE_ERROR, which
    // httpGet then interprets.
    return 0;  // ends the transfer
  }
  body.append(data, bytes);
  return bytes;
}

// libcurl calls this once per header line, status lines included, and the data has no terminating
// NUL. The full size must be returned even for lines that are ignored, or the transfer would be
// aborted.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) {
    transfer->response.headers.clear();  // a new response (after a redirect)
    return size * count;
  }
  // Only the first colon separates name from value, so a value such as 10:30 stays whole. The
  // blank line that ends the headers has no colon and is skipped.
  size_t colon = line.find(':');
  if (colon != std::string::npos) {
    std::string value = line.substr(colon + 1);
    size_t start = value.find_first_not_of(" \t");
    size_t end = value.find_last_not_of(" \t");
    value = start == std::string::npos ? "" : value.substr(start, end - start + 1);
    transfer->response.headers.emplace_back(line.substr(0, colon), value);
  }
  return size * count;
}

}  // namespace

// Repeated headers are all kept in order of arrival; this returns the first one.
std::optional<std::string> HttpResponse::header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (base::equalsIgnoringAsciiCase(key, name)) return value;
  return std::nullopt;
}

// Success means that a response arrived, whatever its status: a 404 is returned as a response, not
// as an error. Callers must look at statusCode themselves.
std::optional<HttpResponse> httpGet(const std::string& url, base::ErrorValue* error,
                                    const HttpRequestOptions& options) {
  CurlHandle handle = newTransfer(url, {"https", 5, TIMEOUT_SECONDS});
  if (!handle) {
    base::setError(error, {"curl", CURLE_FAILED_INIT, "Cannot start an HTTP request.", {}});
    return std::nullopt;
  }
  Transfer transfer;
  transfer.options = options;
  char message[CURL_ERROR_SIZE] = {};
  CURL* h = handle.get();
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, message);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  if (!options.caBundle.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, options.caBundle.c_str());
  CURLcode code = curl_easy_perform(h);
  // A body cut on purpose also ends in a write error, but what was received up to the limit is a
  // valid result.
  if (code == CURLE_WRITE_ERROR && transfer.response.bodyCut) code = CURLE_OK;
  if (code != CURLE_OK) {
    // The most specific text wins: the size limit, then libcurl's message for this transfer, then
    // the general text for the code. The buffer starts zeroed, so an empty one means libcurl wrote
    // nothing.
    std::string description = transfer.tooLarge ? "The response is too large."
                              : *message        ? message
                                                : curl_easy_strerror(code);
    base::setError(error, {"curl", static_cast<int>(code), description, {{"URL", url}}});
    return std::nullopt;
  }
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &transfer.response.statusCode);
  // The move is explicit because a member of a local variable would otherwise be copied, body
  // included.
  return std::move(transfer.response);
}

std::string httpStatusText(long statusCode) {
  static const std::map<long, const char*> phrases = {
      {100, "Continue"},
      {101, "Switching Protocols"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non-Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Content Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Content"},
      {425, "Too Early"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {511, "Network Authentication Required"},
  };
  auto it = phrases.find(statusCode);
  return it == phrases.end() ? "unknown" : it->second;
}

bool isValidAbsoluteURL(const std::string& text) {
  // Only characters a URL may hold literally (RFC 3986); a blank, quote or
  // non-ASCII byte must be percent-encoded to be part of one.
  for (unsigned char c : text) {
    // The range test must come before strchr, which would find a NUL byte as the end of its own
    // list.
    if (c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}", c)) return false;
  }
  GError* error = nullptr;
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, &error);
  if (!uri) {
    g_clear_error(&error);
    return false;
  }
  const char* host = g_uri_get_host(uri);
  bool valid = g_uri_get_scheme(uri) && host && *host;
  g_uri_unref(uri);
  return valid;
}

}  // namespace platform
