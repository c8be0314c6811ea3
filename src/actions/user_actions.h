// The action files where the file managers look: written for the user (a
// build-folder program, or Thunar, which has no folder of its own for them)
// or into a folder for the package to install.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/thunar_actions.h"

namespace actions {

// The text of packaging/actions/snapglyph_actions.py, built in.
extern const char* const NAUTILUS_EXTENSION_PY;

// The prefix of our unique-ids in Thunar's uca.xml.
inline constexpr const char* THUNAR_ID_PREFIX = "snapglyph-";

// Our entries for Thunar's uca.xml, running program.
std::vector<platform::ThunarAction> thunarActions(const std::string& program);

// The Nautilus extension running program.
std::string nautilusExtension(const std::string& program);

// Adds our actions to the user's Thunar/uca.xml and, for each other file
// manager whose files the package has not installed (a build-folder
// program), writes them into $XDG_DATA_HOME, running program by its full
// path. Returns what it did, a line each ("" when nothing was to do). A
// program whose path is not the user's own (platform::whyPathIsNotUsersOwn)
// is not registered at all: absent, with the reason.
std::optional<std::string> installForUser(const std::string& program, std::string* refusal);

// Takes out what installForUser put in (the thumbnailer and file type too,
// and a Thunar file that then holds nothing of the user's); returns what it
// removed.
std::string uninstallForUser();

// Writes every action file (and the Nautilus extension) under folder, as
// the package installs them under /usr/share (none executable: Dolphin asks
// that only of the user's own service menus).
bool writeActionFiles(const std::string& folder, const std::string& program, std::string* reason);

}  // namespace actions
