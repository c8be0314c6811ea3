// The right-click actions snapGlyph adds to file managers, and the files
// that add them, one format per file manager family:
//   Nemo          nemo/actions/*.nemo_action
//   Caja, PCManFM file-manager/actions/*.desktop (FileManager-Actions)
//   Dolphin       kio/servicemenus/*.desktop (service menus)
//   Thunar        entries of the user's Thunar/uca.xml (thunar_actions.h)
// (Nautilus has its own extension, packaging/actions/snapglyph_actions.py.)
// Every action runs snapglyph-action with the selected paths as arguments
// of their own, as the file manager's field codes give them, never through
// a shell.
#pragma once

#include <string>
#include <vector>

namespace actions {

// One action: what it is called (with translations) and what it runs.
struct Action {
  const char* id;       // "refresh", "make", "watch": also the helper's command
  const char* name;     // the menu entry
  const char* nameDe;   // German
  const char* nameFr;   // French
  const char* comment;  // a tooltip
  const char* icon;     // an icon name of the freedesktop theme
  bool onFolders;       // on one folder; else on one or more link files
};

const std::vector<Action>& allActions();

// The extensions and file types of the link files an action on files offers
// itself for.
inline constexpr const char* LINK_EXTENSIONS[] = {"webloc", "desktop", "url"};
inline constexpr const char* LINK_MIME_TYPES[] = {"application/x-webloc", "application/x-desktop",
                                                  "application/x-mswinurl"};

// The environment setting the action files set, which makes snapglyph-action
// end with a desktop notification.
inline constexpr const char* NOTIFY_SETTING = "SNAPGLYPH_NOTIFY";

struct ActionFile {
  std::string relativePath;  // under a data folder (/usr/share, ~/.local/share)
  std::string text;
  bool executable;  // Dolphin runs a service menu of the user's only when it is
};

// The files of every family but Thunar's, running program (a bare name is
// found on PATH; a path is written quoted as each format requires).
std::vector<ActionFile> actionFiles(const std::string& program);

// The command line of an action for Thunar's uca.xml ("%F" or "%f" at the end).
std::string thunarCommand(const Action& action, const std::string& program);

// A word quoted for a command line that is split as a shell would split it
// (g_shell_parse_argv, which Nemo, Caja and Thunar use): left bare when it
// holds only safe characters, else in single quotes.
std::string shellWord(const std::string& word);

// A word quoted as the desktop-entry Exec key requires (Dolphin): in double
// quotes when it holds a reserved character, with ", `, $ and \ escaped.
std::string execWord(const std::string& word);

}  // namespace actions
