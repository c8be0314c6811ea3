/*
 * Finds the tool's own agents by reading every file in the launch agents folder and looking at the
 * program each one starts, not at its file name or label. Folders, files that do not parse and
 * agents of other programs are passed over silently; only an unreadable folder is reported.
 */
#include "base/console.h"
#include "base/path.h"
#include "platform/system/file_system.h"
#include "watch/launch_agent.h"

namespace watch {

void iterateOurLaunchAgents(const std::function<void(platform::PlistRef agent)>& callback) {
  std::string folder = base::standardizePath(LAUNCH_AGENTS_FOLDER);
  auto names = platform::contentsOfDirectory(folder);
  if (!names) {
    PrintfErr("Error reading user launch agent directory contents:\n  %@\n", folder);
    return;
  }
  const std::string toolName = "snapGlyph";
  for (const std::string& name : *names) {
    std::string entry = base::appendingPathComponent(folder, name);
    bool isDirectory = false;
    if (!platform::fileExistsAtPath(entry, &isDirectory) || isDirectory) continue;
    auto agent = platform::dictionaryWithContentsOfFile(entry);
    if (!agent) continue;
    auto arguments = agent->root().objectForKey("ProgramArguments").arrayItems();
    // Keeps front() below from being called on an empty list.
    if (arguments.empty()) continue;
    auto program = arguments.front().stringValue();
    // The length is tested first because the subtraction would wrap around for a shorter program
    // path.
    if (!program || program->size() < toolName.size() ||
        program->compare(program->size() - toolName.size(), toolName.size(), toolName) != 0)
      continue;
    callback(agent->root());
  }
}

void printLaunchAgentWatchPaths() {
  iterateOurLaunchAgents([](platform::PlistRef agent) {
    for (platform::PlistRef path : agent.objectForKey("WatchPaths").arrayItems())
      Printf("%@\n", path.description());
  });
}

}  // namespace watch
