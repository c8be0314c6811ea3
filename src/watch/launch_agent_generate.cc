#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "base/console.h"
#include "base/path.h"
#include "base/program_info.h"
#include "base/write_all.h"
#include "platform/desktop/service_manager.h"
#include "platform/plist/property_list.h"
#include "platform/system/digest.h"
#include "platform/system/executable_path.h"
#include "platform/system/file_system.h"
#include "watch/launch_agent.h"

namespace watch {

namespace {

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Writes a new file; refuses to replace or follow anything already there.
bool writeNewFile(const std::string& path, const std::string& text, std::string* reason) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    *reason = std::strerror(errno);
    return false;
  }
  if (!base::writeAll(fd, text)) {
    *reason = std::strerror(errno);
    ::close(fd);
    ::unlink(path.c_str());
    return false;
  }
  if (::close(fd) != 0) {
    *reason = std::strerror(errno);
    return false;
  }
  return true;
}

bool somethingExistsAt(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;  // a dangling link counts too
}

}  // namespace

std::string encodeForXML(const std::string& text) {
  std::string out = text;
  replaceAll(out, "&", "&amp;");
  replaceAll(out, "\"", "&quot;");
  replaceAll(out, "'", "&#x27;");
  replaceAll(out, ">", "&gt;");
  replaceAll(out, "<", "&lt;");
  return out;
}

namespace {

// The absolute form of how the process was started, links not resolved: a
// name with a slash made absolute against the working folder, a bare name
// looked up in PATH. Absent when that leads to no executable file.
std::optional<std::string> invokedPath(const std::string& invocation) {
  if (invocation.empty()) return std::nullopt;
  if (invocation.find('/') != std::string::npos) {
    std::string path = base::isAbsolutePath(invocation)
                           ? invocation
                           : base::appendingPathComponent(platform::currentFolder(), invocation);
    path = base::standardizePath(path);
    if (platform::isExecutableFile(path)) return path;
    return std::nullopt;
  }
  return platform::programOnPath(invocation);
}

}  // namespace

std::string getExecutablePath() {
  // The path the user started: an installed link (bin/snapGlyph pointing at
  // a versioned file) stays the link, so the agent keeps the tool's name and
  // follows later installs.
  if (auto path = invokedPath(programInvocation)) return *path;
  std::string self = platform::executablePath();
  return self.empty() ? self : base::standardizePath(self);
}

std::string launchAgentLabel(const std::string& watchedPath) {
  std::string suffix = watchedPath;
  if (!suffix.empty() && suffix[0] == '/') suffix.erase(0, 1);
  replaceAll(suffix, "/", ".");
  replaceAll(suffix, "\"", "-");
  replaceAll(suffix, "'", "-");
  return LAUNCH_AGENT_LABEL_PREFIX + suffix;
}

std::string launchAgentText(const std::string& label, const std::string& executablePath,
                            const std::string& watchedPath) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n"
         "<dict>\n"
         "\t<key>Label</key>\n"
         "\t<string>" +
         encodeForXML(label) +
         "</string>\n"
         "\t<key>ProgramArguments</key>\n"
         "\t<array>\n"
         "\t\t<string>" +
         encodeForXML(executablePath) +
         "</string>\n"
         "\t\t<string>" +
         encodeForXML(watchedPath) +
         "</string>\n"
         "\t</array>\n"
         "\t<key>WatchPaths</key>\n"
         "\t<array>\n"
         "\t\t<string>" +
         encodeForXML(watchedPath) +
         "</string>\n"
         "\t</array>\n"
         "</dict>\n"
         "</plist>";
}

namespace {

constexpr size_t MOST_FILE_NAME_BYTES = 255;

// The path an agent file watches (its first WatchPaths entry); absent when
// it cannot be read.
std::optional<std::string> watchedPathOf(const std::string& agentFile) {
  auto agent = platform::dictionaryWithContentsOfFile(agentFile);
  if (!agent) return std::nullopt;
  auto paths = agent->root().objectForKey("WatchPaths").arrayItems();
  if (paths.empty()) return std::nullopt;
  return paths.front().stringValue();
}

// The label cut to at most bytes, not inside a UTF-8 character.
std::string cut(const std::string& label, size_t bytes) {
  if (label.size() <= bytes) return label;
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(label[end]) & 0xC0) == 0x80) --end;
  return label.substr(0, end);
}

}  // namespace

std::string agentFileName(const std::string& label, const std::string& watchedPath,
                          const std::string& folder) {
  std::string name = label + ".plist";
  // Appended piece by piece: GCC 12 warns falsely of "-" + a string (-Wrestrict).
  std::string digest = "-";
  digest += platform::sha256Hex(watchedPath).substr(0, 16);
  digest += ".plist";
  // A name longer than a file system takes: the label's beginning and a
  // digest of the path.
  if (name.size() > MOST_FILE_NAME_BYTES)
    return cut(label, MOST_FILE_NAME_BYTES - digest.size()) + digest;
  // The label of another path (both "/x/c.d" and "/x/c/d" give x.c.d): a
  // name of this path's own beside it.
  std::string existing = base::appendingPathComponent(folder, name);
  auto other = watchedPathOf(existing);
  if (other && *other != watchedPath) return label + digest;
  return name;
}

bool generateLaunchAgent(const std::string& path, const platform::WatchOptions& options) {
  std::string watched = base::isAbsolutePath(path) ? path : base::standardizePath(path);
  if (!base::isAbsolutePath(watched)) {
    PrintfErr("Cannot make path absolute: %@\n", path);
    PrintfErr("Please provide an absolute path.\n");
    return false;
  }
  std::string label = launchAgentLabel(watched);
  std::string text = launchAgentText(label, getExecutablePath(), watched);
  std::string folder = base::standardizePath(LAUNCH_AGENTS_FOLDER);
  std::string file = base::appendingPathComponent(folder, agentFileName(label, watched, folder));
  std::string stem = base::lastPathComponent(file);
  stem.resize(stem.size() - std::strlen(".plist"));

  if (somethingExistsAt(file)) {
    PrintfErr("File already exists:\n  %@\n", file);
    PrintfErr(
        "If you want to replace the existing LaunchAgent, unload\nit with launchctl and then "
        "remove the file.\n");
    PrintfErr("%@\n", platform::unitsStopCommandLine(stem));
    return false;
  }
  std::string reason;
  // A new Linux account has no launch-agents folder: make it.
  if (!platform::createFolderWithParents(folder, false, &reason) ||
      !writeNewFile(file, text, &reason)) {
    PrintfErr("Cannot write file:\n  %@\n", file);
    PrintfErr("Reason: %@", reason);
    return false;
  }
  Printf("The launch agent has been saved to:\n  %@\n", file);

  int status = platform::loadLaunchAgent(file, options);
  if (status > 0) {
    PrintfErr("Error running 'launchctl load': exit status %i\n", status);
    PrintfErr("You will have to load the launch agent manually using launchctl.\n");
    PrintfErr("%@\n", platform::loadFailureLine(stem, status));
    return false;
  }
  Printf("The launch agent has been successfully loaded.\n");
  return true;
}

}  // namespace watch
