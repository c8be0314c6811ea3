/*
 * Asks the system's gio program for a file's metadata and follows the custom-icon URI to a decoded
 * image, so checks see what GIO reports.
 */
#include "support/icon_check.h"

#include <glib.h>
#include <cstdlib>

#include "platform/system/file_system.h"
#include "support/run_program.h"

std::string customIconUriByGio(const std::string& path) {
  return metadataByGio(path, "custom-icon");
}

std::string metadataByGio(const std::string& path, const std::string& name) {
  ProgramResult r = runProgram({"/usr/bin/gio", "info", "-a", "metadata::" + name, path});
  const std::string key = "metadata::" + name + ": ";
  size_t at = r.out.find(key);
  if (at == std::string::npos) return "";
  // Without a final newline, end is npos and the unsigned subtraction leaves a huge count, which
  // substr cuts to the rest of the text.
  size_t end = r.out.find('\n', at);
  return r.out.substr(at + key.size(), end - at - key.size());
}

void unsetCustomIconByGio(const std::string& path) {
  runProgram({"/usr/bin/gio", "set", "-t", "unset", path, "metadata::custom-icon"});
}

std::optional<platform::Image> customIconByGio(const std::string& path) {
  std::string uri = customIconUriByGio(path);
  if (uri.empty()) return std::nullopt;
  gchar* file = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
  if (!file) return std::nullopt;
  auto bytes = platform::readFileLimited(file, 1 << 26);
  // Freed before bytes is tested, so a failed read does not leak the name.
  g_free(file);
  if (!bytes) return std::nullopt;
  return platform::Image::decode(*bytes);
}

// The bound is inclusive and alpha counts too: with tolerance 2, 10 matches 12 but not 13.
bool colourNear(platform::Rgba p, platform::Rgba c, int tolerance) {
  return std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance &&
         std::abs(p.b - c.b) <= tolerance && std::abs(p.a - c.a) <= tolerance;
}
