// The colour scheme the desktop prefers, for pages to see as
// prefers-color-scheme.
#pragma once

namespace platform {

enum class ColorScheme { Light, Dark };

// SNAPGLYPH_COLOR_SCHEME ("light" or "dark") when set; else GNOME's setting
// (org.gnome.desktop.interface color-scheme, "prefer-dark" being dark) when
// that schema is installed; else light.
ColorScheme preferredColorScheme();

}  // namespace platform
