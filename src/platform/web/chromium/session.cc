/*
 * Recognises a lost session by a closed-connection error or by the browser's message text, matched
 * as a substring.
 */
#include "platform/web/chromium/session.h"

#include "platform/web/chromium/json_fields.h"

namespace platform::chromium {

bool Session::gone(const Json& error) {
  return isConnectionClosedError(error) ||
         textField(error, "message").find("Session with given id not found") != std::string::npos;
}

}  // namespace platform::chromium
