// Desktop notifications through the session bus's
// org.freedesktop.Notifications service (the Desktop Notifications
// Specification), which every desktop runs or starts on demand.
#pragma once

#include <string>

namespace platform {

struct Notice {
  std::string summary;  // one line
  std::string body;     // plain text: it is escaped for servers that read markup
  std::string icon;     // an icon name or an absolute path; "" for none
};

// Shows the notice; false with the reason when there is no session bus or
// no notification service on it (none running and none to start), or it did
// not answer within a few seconds.
bool showNotice(const Notice& notice, std::string* reason);

}  // namespace platform
