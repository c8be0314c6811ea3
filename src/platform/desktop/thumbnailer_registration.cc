#include "platform/desktop/thumbnailer_registration.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "base/path.h"
#include "platform/system/file_system.h"
#include "platform/system/process.h"

namespace platform {

namespace {

bool systemWideEntryExists() {
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
  std::istringstream in(list);
  for (std::string folder; std::getline(in, folder, ':');)
    if (!folder.empty() && fileExistsAtPath(base::appendingPathComponent(
                               folder, "thumbnailers/snapglyph.thumbnailer")))
      return true;
  return false;
}

// Writes text to path unless it holds exactly that already; true when written.
bool writeIfDifferent(const std::string& path, const std::string& text) {
  if (readFileLimited(path, 1 << 16) == text) return false;
  return createFolderWithParents(base::deletingLastPathComponent(path), false, nullptr) &&
         writeFileAtomically(path, text, nullptr, 0644);
}

}  // namespace

std::string registerThumbnailerForUser(const std::string& thumbnailerProgram) {
  if (systemWideEntryExists() || ::access(thumbnailerProgram.c_str(), X_OK) != 0) return {};
  // The user's copy names the program by its full path; the Exec line is
  // split like a shell command, so a path with spaces is quoted, and one with
  // characters that quoting or the entry's own escapes would change is not
  // registered at all.
  if (thumbnailerProgram.find_first_of("\"$`\\%\n") != std::string::npos) return {};
  std::string entry = WEBLOC_THUMBNAILER_ENTRY;
  for (std::string key : {"TryExec=snapglyph-thumbnailer", "Exec=snapglyph-thumbnailer"}) {
    size_t at = entry.find(key);
    if (at == std::string::npos) continue;
    bool quoted = key[0] == 'E' && thumbnailerProgram.find_first_of(" \t'") != std::string::npos;
    std::string value = quoted ? "\"" + thumbnailerProgram + "\"" : thumbnailerProgram;
    entry.replace(at, key.size(), key.substr(0, key.find('=') + 1) + value);
  }
  std::string home = base::xdgFolder("XDG_DATA_HOME", ".local/share");
  std::string entryPath = base::appendingPathComponent(home, "thumbnailers/snapglyph.thumbnailer");
  std::string mimePath = base::appendingPathComponent(home, "mime/packages/snapglyph.xml");
  bool wroteEntry = writeIfDifferent(entryPath, entry);
  bool wroteType = writeIfDifferent(mimePath, WEBLOC_MIME_TYPE_XML);
  if (wroteType) {
    ProcessOptions quiet;
    quiet.discardOutput = true;
    runProcess({"update-mime-database", base::appendingPathComponent(home, "mime")}, quiet);
  }
  if (!wroteEntry && !wroteType) return {};
  return "registered the .webloc file type and its thumbnailer for this user in " + home +
         " (to remove: rm " + entryPath + " " + mimePath + "; update-mime-database " +
         base::appendingPathComponent(home, "mime") + ")";
}

}  // namespace platform
