// Thunar's custom actions: the user's $XDG_CONFIG_HOME/Thunar/uca.xml, which
// shadows the system copy (/etc/xdg/Thunar/uca.xml) as soon as it exists, so
// ours are merged into it (seeded from the system copy the first time)
// rather than written beside it. Thunar reads the file when it starts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct ThunarAction {
  std::string uniqueId;
  std::string icon;
  std::vector<std::pair<std::string, std::string>> names;  // (language or "", name)
  std::string command;
  std::string description;
  std::string patterns;  // "*.webloc;*.desktop"
  bool directories = false;
  bool otherFiles = false;
  bool textFiles = false;
};

// The text of a uca.xml with every action whose unique-id starts with
// idPrefix taken out and `added` put at the end; every other action stays as
// it was. An empty text is an empty list. Absent with the reason when the
// text is not such a file.
std::optional<std::string> mergedThunarActions(std::string_view existing,
                                               const std::string& idPrefix,
                                               const std::vector<ThunarAction>& added,
                                               std::string* reason);

// The user's uca.xml, and the system copy Thunar reads while there is none.
std::string userThunarActionsFile();
std::string systemThunarActionsFile();

// Merges into the user's file (mergedThunarActions), written through a
// temporary file and a rename; "" when done, else why not (the file is then
// as it was).
std::string updateUserThunarActions(const std::string& idPrefix,
                                    const std::vector<ThunarAction>& added);

}  // namespace platform
