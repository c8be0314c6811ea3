// Launch agents: a per-user agent file in ~/Library/LaunchAgents that has the
// service manager run this tool on a path whenever the path's contents change.
#pragma once

#include <functional>
#include <string>

#include "platform/desktop/service_manager.h"

#include "platform/plist/property_list.h"

namespace watch {

inline constexpr const char* LAUNCH_AGENT_LABEL_PREFIX = "org.dravik.snapGlyph.";
inline constexpr const char* LAUNCH_AGENTS_FOLDER = "~/Library/LaunchAgents";

// The five XML special characters replaced by entities ("&" first).
std::string encodeForXML(const std::string& text);

// The running executable's full path, standardised.
std::string getExecutablePath();

// The agent's label for a watched path: the prefix, then the path without its
// leading "/", with "/" turned into "." and both quote characters into "-".
std::string launchAgentLabel(const std::string& watchedPath);

// The agent file's name in folder: the label and ".plist", as launchd names
// it. Two cases a file system or another agent would refuse get a name of
// their own, the label's beginning and a digest of the path: a name past
// 255 bytes, and a label another agent's path already has ("/x/c.d" and
// "/x/c/d" both give "x.c.d"). The Label inside stays the label either way;
// the units are named after the file.
std::string agentFileName(const std::string& label, const std::string& watchedPath,
                          const std::string& folder);

// The agent file's text (no final line break).
std::string launchAgentText(const std::string& label, const std::string& executablePath,
                            const std::string& watchedPath);

// Writes the agent file for path (never over an existing one) and loads it,
// with what else the watch is asked for (SNAPGLYPH_REFRESH_AFTER: its daily
// refresh). Every failure is reported on standard error; returns true on
// success.
bool generateLaunchAgent(const std::string& path, const platform::WatchOptions& options = {});

// Calls callback with the parsed dictionary of each of the tool's own agents
// (first program argument ending in "snapGlyph"), in the folder's order.
void iterateOurLaunchAgents(const std::function<void(platform::PlistRef agent)>& callback);

// Prints each watched path of the tool's agents on its own line.
void printLaunchAgentWatchPaths();

}  // namespace watch
