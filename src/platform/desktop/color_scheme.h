// The colour scheme the desktop prefers, for pages to see as
// prefers-color-scheme.
#pragma once

namespace platform {

enum class ColorScheme { Light, Dark };

// GNOME's setting (org.gnome.desktop.interface color-scheme, "prefer-dark"
// being dark) when that schema is installed; else light. Asked only when a
// run starts a browser (GSettings makes the user's database on first use).
ColorScheme preferredColorScheme();

}  // namespace platform
