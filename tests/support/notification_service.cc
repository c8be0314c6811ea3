/*
 * Answers notification calls from a GLib main loop on a thread of its own. The constructor waits
 * until serve() has connected and asked for the name, so ready() has its final value from the
 * start. A Notify call goes from onCall() through received() into notices_, and notices() copies
 * that list under the same mutex. The destructor quits the loop and joins the thread.
 */
#include "support/notification_service.h"

#include <gio/gio.h>

namespace {

// GDBus checks incoming calls against this description before it calls onCall(), so the argument
// types here must agree with the format string that unpacks Notify.
const char* const INTERFACE_XML =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/>"
    "<arg type='i' direction='in'/><arg type='u' direction='out'/></method>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "</interface></node>";

void onCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
            GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
  if (g_strcmp0(method, "Notify") == 0) {
    const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    // The "&s" strings are borrowed from parameters and copied into the ReceivedNotice before this
    // call returns; a null pointer skips its argument.
    g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, nullptr, &icon, &summary, &body,
                  nullptr, nullptr, nullptr);
    static_cast<NotificationService*>(self)->received({app, icon, summary, body});
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 1u));
    return;
  }
  // GetCapabilities is the only other method in the interface, so it needs no test of its name.
  static const char* const capabilities[] = {"body", nullptr};
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
}

}  // namespace

NotificationService::NotificationService(const std::string& busAddress) {
  thread_ = std::thread([this, busAddress] { serve(busAddress); });
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate also covers a thread that finished starting before this wait began.
  changed_.wait(lock, [this] { return started_; });
}

NotificationService::~NotificationService() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // loop_ is null once serve() has left the loop. As serve() needs this lock to clear it, the
    // loop cannot be freed during the call.
    if (loop_) g_main_loop_quit(static_cast<GMainLoop*>(loop_));
  }
  thread_.join();
}

std::vector<ReceivedNotice> NotificationService::notices() {
  std::lock_guard<std::mutex> lock(mutex_);
  return notices_;
}

void NotificationService::received(ReceivedNotice notice) {
  std::lock_guard<std::mutex> lock(mutex_);
  notices_.push_back(std::move(notice));
}

void NotificationService::serve(const std::string& busAddress) {
  GMainContext* context = g_main_context_new();
  // GDBus delivers calls in the context that is the thread's default at registration, so this must
  // come before the object is registered; otherwise onCall() would wait on a context this thread
  // does not run.
  g_main_context_push_thread_default(context);
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      busAddress.c_str(),
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  bool owned = false;
  if (bus) {
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(INTERFACE_XML, nullptr);
    static const GDBusInterfaceVTable vtable = {onCall, nullptr, nullptr, {}};
    // Registered before the name is requested, so a client that sees the name owned also finds the
    // object.
    g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", node->interfaces[0],
                                      &vtable, this, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    GVariant* answer = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.Notifications", 4u /* no queue */),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
    if (answer) {
      guint32 reply = 0;
      g_variant_get(answer, "(u)", &reply);
      // Any other reply, such as the name being taken already, leaves owned false, as does a
      // failed connection or call.
      owned = reply == 1;  // primary owner
      g_variant_unref(answer);
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    context_ = context;
    loop_ = loop;
    owned_ = owned;
    started_ = true;
  }
  changed_.notify_all();
  // Without the name there is nothing to serve, and the thread goes straight on to the cleanup.
  if (owned) g_main_loop_run(loop);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    loop_ = nullptr;
  }
  if (bus) {
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
  }
  g_main_loop_unref(loop);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
}
