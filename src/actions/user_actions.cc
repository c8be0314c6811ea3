#include "actions/user_actions.h"

#include <unistd.h>

#include <cstdio>

#include "actions/action_files.h"
#include "base/path.h"
#include "platform/desktop/thumbnailer_registration.h"
#include "platform/system/file_system.h"

namespace actions {

namespace {

constexpr const char* NAUTILUS_EXTENSION_PATH = "nautilus-python/extensions/snapglyph_actions.py";

// Every file written for the user but Thunar's: (path under a data folder, text, executable).
std::vector<ActionFile> filesFor(const std::string& program) {
  std::vector<ActionFile> files = actionFiles(program);
  files.push_back({NAUTILUS_EXTENSION_PATH, nautilusExtension(program), false});
  return files;
}

std::string userDataFolder() {
  return base::xdgFolder("XDG_DATA_HOME", ".local/share");
}

// A Python string literal of any bytes.
std::string pythonBytesLiteral(const std::string& bytes) {
  std::string literal = "b'";
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7f && c != '\\' && c != '\'') {
      literal += static_cast<char>(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      literal += escaped;
    }
  }
  return literal + "'";
}

// Where the actions name a program whose path holds a "%": the file
// managers read "%" as the start of a field code, each format its own way,
// so the commands name a link to it instead.
std::string programLink() {
  return base::appendingPathComponent(userDataFolder(), "snapGlyph/bin/snapglyph-action");
}

// The program as the commands may name it; absent, with the reason, when
// no such name can be had.
std::optional<std::string> nameForCommands(const std::string& program, std::string* refusal) {
  if (program.find('%') == std::string::npos) return program;
  std::string link = programLink(), reason;
  if (link.find('%') != std::string::npos ||
      !platform::createFolderWithParents(base::deletingLastPathComponent(link), true, &reason)) {
    *refusal = program +
               " is not registered: its path holds a \"%\", and no link without one "
               "can be made for it" +
               (reason.empty() ? std::string() : " (" + reason + ")");
    return std::nullopt;
  }
  ::unlink(link.c_str());
  if (::symlink(program.c_str(), link.c_str()) != 0) {
    *refusal = program + " is not registered: " + link + " cannot be made";
    return std::nullopt;
  }
  return link;
}

}  // namespace

std::vector<platform::ThunarAction> thunarActions(const std::string& program) {
  std::vector<platform::ThunarAction> list;
  for (const Action& action : allActions()) {
    platform::ThunarAction entry;
    entry.uniqueId = std::string(THUNAR_ID_PREFIX) + action.id;
    entry.icon = action.icon;
    entry.names = {{"", action.name}, {"de", action.nameDe}, {"fr", action.nameFr}};
    entry.command = thunarCommand(action, program);
    entry.description = action.comment;
    if (action.onFolders) {
      entry.patterns.assign(1, '*');
      entry.directories = true;
    } else {
      // Thunar matches the patterns as they are written: the common cases of .url.
      entry.patterns = "*.webloc;*.desktop;*.url;*.URL;*.Url";
      entry.otherFiles = entry.textFiles = true;
    }
    list.push_back(entry);
  }
  return list;
}

std::string nautilusExtension(const std::string& program) {
  std::string text = NAUTILUS_EXTENSION_PY;
  const std::string line = "PROGRAM = \"snapglyph-action\"\n";
  size_t at = text.find(line);
  if (at != std::string::npos && program != "snapglyph-action")
    text.replace(at, line.size(), "PROGRAM = " + pythonBytesLiteral(program) + "\n");
  return text;
}

std::optional<std::string> installForUser(const std::string& program, std::string* refusal) {
  // Every file manager of the user's would run the program from then on.
  std::string thumbnailer = base::appendingPathComponent(base::deletingLastPathComponent(program),
                                                         "snapglyph-thumbnailer");
  for (const std::string& path : {program, thumbnailer}) {
    if (!platform::fileExistsAtPath(path)) continue;
    if (std::string why = platform::whyPathIsNotUsersOwn(path); !why.empty()) {
      *refusal = path + " is not registered: " + why +
                 ", so someone else could put another program there; install the package, or "
                 "build in a folder of your own";
      return std::nullopt;
    }
  }
  auto named = nameForCommands(program, refusal);
  if (!named) return std::nullopt;
  std::string done = *named == program ? std::string() : "named by the link " + *named + "\n";
  // Dolphin offers an action by the file's type, which a build-folder
  // program registers with its thumbnailer (the package installs both).
  if (platform::fileExistsAtPath(thumbnailer)) {
    std::string registered = platform::registerThumbnailerForUser(thumbnailer, true);
    if (!registered.empty()) done += registered + "\n";
  }
  std::string problem = platform::updateUserThunarActions(THUNAR_ID_PREFIX, thunarActions(*named));
  done += problem.empty() ? "Thunar: " + platform::userThunarActionsFile() + "\n"
                          : "Thunar: not done: " + problem + "\n";
  for (const ActionFile& file : filesFor(*named)) {
    // The package's copy is there: a user's copy would show each action twice.
    if (platform::systemDataFolderHas(file.relativePath)) continue;
    std::string path = base::appendingPathComponent(userDataFolder(), file.relativePath);
    std::string reason;
    bool written =
        platform::createFolderWithParents(base::deletingLastPathComponent(path), false, &reason) &&
        platform::writeFileAtomically(path, file.text, &reason, file.executable ? 0755 : 0644);
    done += written ? path + "\n" : path + ": not written: " + reason + "\n";
  }
  return done;
}

std::string uninstallForUser() {
  std::string done;
  if (std::string removed = platform::unregisterThumbnailerForUser(); !removed.empty())
    done += removed + "\n";
  std::string problem = platform::updateUserThunarActions(THUNAR_ID_PREFIX, {});
  done += problem.empty() ? "Thunar: taken out of " + platform::userThunarActionsFile() + "\n"
                          : "Thunar: not done: " + problem + "\n";
  if (::unlink(programLink().c_str()) == 0) done += "removed " + programLink() + "\n";
  for (const ActionFile& file : filesFor("snapglyph-action")) {
    std::string path = base::appendingPathComponent(userDataFolder(), file.relativePath);
    if (platform::fileExistsAtPath(path) && ::unlink(path.c_str()) == 0)
      done += "removed " + path + "\n";
  }
  return done;
}

bool writeActionFiles(const std::string& folder, const std::string& program, std::string* reason) {
  for (const ActionFile& file : filesFor(program)) {
    std::string path = base::appendingPathComponent(folder, file.relativePath);
    if (!platform::createFolderWithParents(base::deletingLastPathComponent(path), false, reason) ||
        !platform::writeFileAtomically(path, file.text, reason, 0644))
      return false;
  }
  return true;
}

}  // namespace actions
