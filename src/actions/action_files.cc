/*
 * Turns a single table of actions into the texts that file managers read; nothing here touches the
 * disk. Each builder goes through the same steps: quote the program for the splitting rules of its
 * file manager, put the setting before it and the action's id after, add the field code for the
 * selected paths, and escape the finished command as a desktop-entry value. Whether an action is
 * for folders decides its selection conditions. Thunar gets just a command line, without that last
 * escaping.
 */
#include "actions/action_files.h"

#include "iconify/desktop_entry_icon.h"

namespace actions {

namespace {

using iconify::escapedDesktopEntryValue;

// Each item ends in a semicolon, the last one too, as desktop-entry lists are written. With "*."
// as before, the link extensions give "*.webloc;*.desktop;*.url;".
std::string joined(const char* const* items, size_t count, const std::string& before = "") {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += before + items[i] + ";";
  return text;
}

std::string extensions() {
  return joined(LINK_EXTENSIONS, std::size(LINK_EXTENSIONS));
}
std::string basenames() {
  return joined(LINK_EXTENSIONS, std::size(LINK_EXTENSIONS), "*.");
}
std::string mimeTypes() {
  return joined(LINK_MIME_TYPES, std::size(LINK_MIME_TYPES));
}

// The names of an action as a desktop entry's keys: Key=, Key[de]=, Key[fr]=.
std::string names(const char* key, const Action& action) {
  // The names go in unescaped, so a name in the table must hold no line break or backslash.
  return std::string(key) + "=" + action.name + "\n" + key + "[de]=" + action.nameDe + "\n" + key +
         "[fr]=" + action.nameFr + "\n";
}

// The start of every command: the notification asked for, then the helper.
std::string commandStart(const Action& action, const std::string& programWord) {
  // The env program sets the variable because no shell is there to understand a NAME=1 prefix.
  // programWord goes in as it stands, so callers quote it first. A plain program name gives "env
  // SNAPGLYPH_NOTIFY=1 snapglyph-action refresh".
  return std::string("env ") + NOTIFY_SETTING + "=1 " + programWord + " " + action.id;
}

ActionFile nemoAction(const Action& action, const std::string& program) {
  // The program is quoted before the whole command is escaped below. Reading undoes these in
  // reverse: first the entry's escapes, then the quotes while splitting into words.
  std::string exec = commandStart(action, shellWord(program)) + " %F";
  return {std::string("nemo/actions/snapglyph-") + action.id + ".nemo_action",
          "[Nemo Action]\n" + names("Name", action) + "Comment=" + action.comment + "\n" +
              "Exec=" + escapedDesktopEntryValue(exec) + "\n" + "Icon-Name=" + action.icon + "\n" +
              (action.onFolders ? "Selection=s\nExtensions=dir;\n"
                                : "Selection=notnone\nExtensions=" + extensions() + "\n"),
          false};
}

ActionFile fileManagerAction(const Action& action, const std::string& program) {
  std::string exec = commandStart(action, shellWord(program)) + " %F";
  // The name in Profiles= must match the X-Action-Profile group, which holds the conditions and
  // the command.
  return {std::string("file-manager/actions/snapglyph-") + action.id + ".desktop",
          "[Desktop Entry]\nType=Action\n" + names("Name", action) + "Tooltip=" + action.comment +
              "\nIcon=" + action.icon + "\nProfiles=selection;\n\n" +
              "[X-Action-Profile selection]\nName=" + action.name + "\n" +
              // By name: Caja and PCManFM know a .webloc's type only once it
              // is registered, and take it for XML until then.
              (action.onFolders
                   ? "MimeTypes=inode/directory;\nSelectionCount==1\n"
                   : "Basenames=" + basenames() + "\nMatchcase=false\nSelectionCount=>0\n") +
              "Exec=" + escapedDesktopEntryValue(exec) + "\n",
          false};
}

// Dolphin: one service menu for the link files, one for folders.
ActionFile dolphinMenu(bool onFolders, const std::string& program) {
  // Both strings grow in the same loop because every id listed in Actions= needs a "Desktop
  // Action" group of that name. For folders the list becomes "make;watch;check;", for links
  // "refresh;".
  std::string ids, groups;
  for (const Action& action : allActions()) {
    if (action.onFolders != onFolders) continue;
    ids += std::string(action.id) + ";";
    std::string exec = commandStart(action, execWord(program)) + " %F";
    groups += std::string("\n[Desktop Action ") + action.id + "]\n" + names("Name", action) +
              "Icon=" + action.icon + "\nExec=" + escapedDesktopEntryValue(exec) + "\n";
  }
  return {
      std::string("kio/servicemenus/snapglyph-") + (onFolders ? "folders" : "links") + ".desktop",
      "[Desktop Entry]\nType=Service\nName=snapGlyph\nX-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
      "MimeType=" +
          (onFolders ? std::string("inode/directory;\nX-KDE-MaxNumberOfUrls=1\n")
                     : mimeTypes() + "\n") +
          "Actions=" + ids + "\n" + groups,
      true};
}

}  // namespace

const std::vector<Action>& allActions() {
  // Built on the first call and kept, so the returned reference stays valid. The ids end up in
  // file names, group names and commands, so they must be unique and need no quoting. The order
  // here is the order of Dolphin's entries.
  static const std::vector<Action> actions = {
      {"refresh", "Refresh page icon", "Seitensymbol aktualisieren",
       "Actualiser l\u2019ic\u00f4ne de page", "Load the page again and make its icon anew",
       "view-refresh", false},
      {"make", "Make page icons", "Seitensymbole erstellen", "Cr\u00e9er les ic\u00f4nes de page",
       "Give every link file in this folder an icon of its page", "insert-image", true},
      {"watch", "Watch for new links", "Auf neue Links achten", "Surveiller les nouveaux liens",
       "Give link files dropped into this folder their icons by themselves", "folder-saved-search",
       true},
      {"check", "Check links", "Links pr\u00fcfen", "V\u00e9rifier les liens",
       "Find the dead links of this folder and mark their icons", "dialog-warning", true},
  };
  return actions;
}

std::vector<ActionFile> actionFiles(const std::string& program) {
  std::vector<ActionFile> files;
  // Two files for each action and then two Dolphin menus: four actions give ten files.
  for (const Action& action : allActions()) {
    files.push_back(nemoAction(action, program));
    files.push_back(fileManagerAction(action, program));
  }
  files.push_back(dolphinMenu(false, program));
  files.push_back(dolphinMenu(true, program));
  return files;
}

std::string thunarCommand(const Action& action, const std::string& program) {
  // A folder action takes one path (%f), a link action the whole selection (%F).
  return commandStart(action, shellWord(program)) + (action.onFolders ? " %f" : " %F");
}

std::string shellWord(const std::string& word) {
  // An empty word counts as unsafe: left bare it would vanish from the command line, so it becomes
  // ''.
  bool safe = !word.empty();
  for (char c : word)
    safe = safe && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::string_view("/._+-,:@").find(c) != std::string_view::npos);
  if (safe) return word;
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote in the word closes them, adds an
  // escaped quote and opens them again: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string execWord(const std::string& word) {
  bool reserved = word.empty();
  for (char c : word)
    reserved =
        reserved || std::string_view(" \t\n\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos;
  if (!reserved) return word;
  std::string quoted = "\"";
  for (char c : word) {
    // These four keep a special meaning inside double quotes; the other reserved characters need
    // only the quotes. So a$b becomes "a\$b".
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace actions
