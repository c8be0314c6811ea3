#include "platform/desktop/color_scheme.h"

#include <gio/gio.h>

#include <string>

#include "platform/system/glib_handles.h"

namespace platform {

namespace {

struct SchemaDeleter {
  void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};

}  // namespace

ColorScheme preferredColorScheme() {
  constexpr const char* SCHEMA = "org.gnome.desktop.interface";
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();  // not owned
  if (!source) return ColorScheme::Light;
  CHandle<GSettingsSchema, SchemaDeleter> schema(
      g_settings_schema_source_lookup(source, SCHEMA, TRUE));
  if (!schema || !g_settings_schema_has_key(schema.get(), "color-scheme"))
    return ColorScheme::Light;
  // The settings' backend (dconf) connects to the bus from a thread of its
  // own, registering GIO's socket types as it goes, while this thread may go
  // on to make its first HTTP session, whose class needs the same types:
  // GLib can deadlock when two threads register them at once (seen: a run
  // stopped for good at its first remote browser). They are registered here
  // first.
  for (GType type : {G_TYPE_SOCKET_ADDRESS, G_TYPE_INET_ADDRESS, G_TYPE_INET_SOCKET_ADDRESS,
                     G_TYPE_PROXY_ADDRESS, G_TYPE_SOCKET_CLIENT, G_TYPE_SOCKET_CONNECTION})
    g_type_ensure(type);
  GObjectPtr<GSettings> settings(g_settings_new(SCHEMA));
  std::string scheme = takeGString(g_settings_get_string(settings.get(), "color-scheme"));
  return scheme == "prefer-dark" ? ColorScheme::Dark : ColorScheme::Light;
}

}  // namespace platform
