// The settings of an iconifying run, read once at the program's start from
// the environment and the machine and handed down from here by const
// reference: no layer below reads the environment for them. A value that is
// not taken is told once, on one line of standard error, naming the setting,
// the value and what is used instead.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/web/web_engine.h"
#include "update/update_settings.h"

namespace app {

struct Settings {
  platform::WebEngineSettings engine;
  unsigned backgroundThreads = 1;
  // Set by the watch's service units (not for people): the run also takes
  // what arrives while it works (app/folder_follow_up.h).
  bool watchedRun = false;
  // Set by snapglyph-action (not for people): the existing file the run
  // appends its run report to (iconify/run_report.h); "" for none.
  std::string runReport;
  // SNAPGLYPH_MARK_DEAD_LINKS=1: dead links get an icon that says so.
  bool markDeadLinks = false;
  // SNAPGLYPH_REFRESH_AFTER: page icons this tool set longer ago than this
  // are made again by runs without -f; 0 for never.
  uint64_t refreshAfterSeconds = 0;
};

// What the defaults depend on, read off the machine.
struct Machine {
  unsigned cores = 1;
  uint64_t availableMemory = 0;  // bytes; 0 when unknown
  std::vector<std::string> languages{"en-US"};
};

// One setting of the environment: its name and what it means, as the
// README's table of settings says (a test checks the two agree).
struct SettingInfo {
  const char* name;
  const char* meaning;
};
const std::vector<SettingInfo>& iconifyingSettings();

// Reads the settings; variable gives a variable's value, or null when it is
// not set. Every value not taken is told to warn as one line of text.
Settings readSettings(const std::function<const char*(const char*)>& variable,
                      const Machine& machine, const std::function<void(const std::string&)>& warn);

// The settings of this process's environment and machine; warnings go to
// standard error.
Settings settingsOfThisRun();

// The settings of a self-update (-u): the build's, with SNAPGLYPH_UPDATE_*
// and CURL_CA_BUNDLE of the environment over them. *siteProblem says why a
// SNAPGLYPH_UPDATE_SITE_URL cannot be used (the check then ends at once).
update::UpdateSettings readUpdateSettings(const std::function<const char*(const char*)>& variable,
                                          const std::function<void(const std::string&)>& warn,
                                          std::optional<std::string>* siteProblem);
update::UpdateSettings updateSettingsOfThisRun(std::optional<std::string>* siteProblem);

// SNAPGLYPH_REFRESH_AFTER of this process's environment in seconds (0 when
// unset; a value not taken is told).
uint64_t refreshAfterSetting();

}  // namespace app
