#include "platform/net/link_request.h"

#include <cerrno>

#include "platform/net/curl_transfer.h"

namespace platform {

namespace {

// The body of a GET is not wanted: the transfer ends at its first byte.
size_t refuseBody(char*, size_t, size_t, void*) {
  return 0;
}

std::string errorNameOf(CURLcode code, long osError) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return "net::ERR_NAME_NOT_RESOLVED";
    case CURLE_COULDNT_CONNECT:
      return "net::ERR_CONNECTION_REFUSED";
    case CURLE_OPERATION_TIMEDOUT:
      return "net::ERR_TIMED_OUT";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
      return "net::ERR_CERT_AUTHORITY_INVALID";
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      return osError == ECONNRESET ? "net::ERR_CONNECTION_RESET" : "net::ERR_FAILED";
    case CURLE_GOT_NOTHING:
      return "net::ERR_EMPTY_RESPONSE";
    default:
      return "net::ERR_FAILED";
  }
}

LinkAnswer ask(const std::string& url, bool head, long timeoutSeconds) {
  LinkAnswer answer;
  CurlHandle curl = newTransfer(url, {"http,https", 10, timeoutSeconds});
  if (!curl) {
    answer.errorName = "net::ERR_FAILED";
    return answer;
  }
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_NOBODY, head ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, refuseBody);
  // A browser's name: some servers refuse programs that say they are one.
  curl_easy_setopt(c, CURLOPT_USERAGENT,
                   "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
                   "Chrome/156.0.0.0 Safari/537.36");
  CURLcode code = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
  char* landed = nullptr;
  curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &landed);
  answer.url = landed ? landed : url;
  // A GET that ended at its body's first byte got its answer.
  if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && answer.status > 0)) {
    long osError = 0;
    curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &osError);
    answer.errorName = errorNameOf(code, osError);
    answer.status = 0;
  }
  return answer;
}

}  // namespace

LinkAnswer requestLink(const std::string& url, long timeoutSeconds) {
  LinkAnswer head = ask(url, true, timeoutSeconds);
  // A server that answers HEAD with an error (or not at all, or resets it)
  // is asked with GET; a name that does not resolve, a refusal and a
  // certificate say all there is to say.
  bool final = head.errorName == "net::ERR_NAME_NOT_RESOLVED" ||
               head.errorName == "net::ERR_CONNECTION_REFUSED" ||
               head.errorName.rfind("net::ERR_CERT_", 0) == 0 ||
               (head.errorName.empty() && head.status < 400);
  return final ? head : ask(url, false, timeoutSeconds);
}

}  // namespace platform
