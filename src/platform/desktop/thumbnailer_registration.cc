/*
 * Installs and removes two files in the user's data folder: a thumbnailer entry that names the
 * program by its real path, and the MIME type it handles. Registering first passes a series of
 * checks, then writes only what differs, so a repeated run changes nothing and returns an empty
 * text. The MIME database is rebuilt after the files change, since it is made from them.
 */
#include "platform/desktop/thumbnailer_registration.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/path.h"
#include "platform/system/file_system.h"
#include "platform/system/process.h"

namespace platform {

namespace {

bool systemWideEntryExists() {
  return systemDataFolderHas("thumbnailers/snapglyph.thumbnailer");
}

std::string userDataFolder() {
  return base::xdgFolder("XDG_DATA_HOME", ".local/share");
}

std::string entryPath() {
  return base::appendingPathComponent(userDataFolder(), "thumbnailers/snapglyph.thumbnailer");
}

std::string mimePath() {
  return base::appendingPathComponent(userDataFolder(), "mime/packages/snapglyph.xml");
}

void updateMimeDatabase() {
  ProcessOptions quiet;
  quiet.discardOutput = true;
  runProcess({"update-mime-database", base::appendingPathComponent(userDataFolder(), "mime")},
             quiet);
}

// Writes text to path unless it holds exactly that already; true when written.
bool writeIfDifferent(const std::string& path, const std::string& text) {
  // A file that can't be read gives an absent optional, which equals no text, so it is written.
  if (readFileLimited(path, 1 << 16) == text) return false;
  return createFolderWithParents(base::deletingLastPathComponent(path), false, nullptr) &&
         writeFileAtomically(path, text, nullptr, 0644);
}

}  // namespace

std::string registerThumbnailerForUser(const std::string& program, bool explicitly) {
  // Asking explicitly overrides the system-wide entry and the ownership check further down, but
  // not the need for an executable program.
  if ((!explicitly && systemWideEntryExists()) || ::access(program.c_str(), X_OK) != 0) return {};
  std::error_code ignored;
  // With an error code canonical doesn't throw but returns an empty path. Links are resolved
  // before the ownership check, so that it judges the path that ends up in the entry.
  std::string thumbnailerProgram = std::filesystem::canonical(program, ignored).string();
  if (thumbnailerProgram.empty()) return {};
  if (std::string why = whyPathIsNotUsersOwn(thumbnailerProgram); !why.empty() && !explicitly)
    return "did not register its thumbnailer " + thumbnailerProgram +
           " for the file managers of this user: " + why +
           ", so another user could put a program there that would run as this user. To "
           "register it anyway: " +
           thumbnailerProgram + " " + REGISTER_THUMBNAILER_OPTION;
  // The user's copy names the program by its full path; the Exec line is
  // split like a shell command, so a path with spaces is quoted, and one with
  // characters that quoting or the entry's own escapes would change is not
  // registered at all.
  if (thumbnailerProgram.find_first_of("\"$`\\%\n") != std::string::npos) return {};
  std::string entry = WEBLOC_THUMBNAILER_ENTRY;
  // TryExec has to come first: its text contains the Exec key, so a search for Exec could
  // otherwise hit inside it. Once replaced, its value starts with "/" and no longer matches.
  for (std::string key : {"TryExec=snapglyph-thumbnailer", "Exec=snapglyph-thumbnailer"}) {
    size_t at = entry.find(key);
    if (at == std::string::npos) continue;
    // Only Exec is split into words; TryExec takes the bare path. For "/opt/my apps/t" the lines
    // become TryExec=/opt/my apps/t and Exec="/opt/my apps/t".
    bool quoted = key[0] == 'E' && thumbnailerProgram.find_first_of(" \t'") != std::string::npos;
    std::string value = quoted ? "\"" + thumbnailerProgram + "\"" : thumbnailerProgram;
    entry.replace(at, key.size(), key.substr(0, key.find('=') + 1) + value);
  }
  bool wroteEntry = writeIfDifferent(entryPath(), entry);
  bool wroteType = writeIfDifferent(mimePath(), WEBLOC_MIME_TYPE_XML);
  if (wroteType) updateMimeDatabase();
  if (!wroteEntry && !wroteType) return {};
  return "registered the .webloc file type and its thumbnailer for this user in " +
         userDataFolder() + " (to remove: " + thumbnailerProgram + " " +
         UNREGISTER_THUMBNAILER_OPTION + ")";
}

std::string unregisterThumbnailerForUser() {
  std::string removed;
  // A file that is missing or can't be removed is left out of the answer; when neither went, the
  // database isn't rebuilt.
  for (const std::string& path : {entryPath(), mimePath()})
    if (::unlink(path.c_str()) == 0) removed += (removed.empty() ? "" : " ") + path;
  if (removed.empty()) return {};
  updateMimeDatabase();
  return "removed " + removed;
}

}  // namespace platform
