/*
 * Sends one notice as a blocking D-Bus call and reports whether the service answered. The texts
 * are first made valid UTF-8, the body after its markup is escaped, then packed into the call's
 * parameters.
 */
#include "platform/desktop/notifications.h"

#include <gio/gio.h>

#include "base/printable_text.h"
#include "base/reason.h"
#include "platform/system/glib_handles.h"

namespace platform {

bool showNotice(const Notice& notice, std::string* reason) {
  GErrorOwner error;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  if (!bus) {
    base::setReason(reason, "no desktop session bus");
    return false;
  }
  // Text that is not UTF-8 (a file name) cannot go over the bus as is.
  auto valid = [](const std::string& text) {
    return takeGString(g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size())));
  };
  std::string summary = valid(notice.summary), body = valid(base::xmlEscaped(notice.body));
  std::string icon = valid(notice.icon);
  // The 0 replaces no earlier notice, the two nulls stand for empty actions and hints, and -1
  // leaves the display time to the server. The variant is floating, so the call below takes it
  // over and it needs no unref here.
  GVariant* parameters = g_variant_new("(susssasa{sv}i)", "snapGlyph", 0u, icon.c_str(),
                                       summary.c_str(), body.c_str(), nullptr, nullptr, -1);
  GVariant* answer = g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
      "org.freedesktop.Notifications", "Notify", parameters, G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, error.out());
  if (!answer) {
    base::setReason(reason, std::string("no notification service: ") + error.message());
    return false;
  }
  g_variant_unref(answer);
  return true;
}

}  // namespace platform
