// The self-update controller: asks the update site for the latest version,
// offers the update menu (-u) and installs a new version from its archive.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/error_value.h"
#include "text/sgr_converter.h"
#include "update/update_provider.h"
#include "update/update_settings.h"

namespace update {

inline constexpr const char* AUTO_UPDATE_ERROR_DOMAIN = "org.dravik.autoUpdate";

class DVCLIAutoUpdater {
 public:
  DVCLIAutoUpdater(const std::string& appName, const std::string& currentVersionStr);

  const std::shared_ptr<text::SgrConverter>& sgrConverter() const { return sgrConverter_; }
  const std::string& versionCheckHeaderName() const { return versionCheckHeaderName_; }
  const std::string& appName() const { return appName_; }
  const std::string& currentVersionStr() const { return currentVersionStr_; }
  // Known once a check has found a newer version.
  const std::optional<std::string>& latestVersionStr() const { return latestVersionStr_; }
  const std::shared_ptr<DVCLIAutoUpdaterProvider>& delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<DVCLIAutoUpdaterProvider> d) { delegate_ = std::move(d); }
  // The key, the bounds and the trust of an update (the build's own until set).
  const UpdateSettings& settings() const { return settings_; }
  void setSettings(UpdateSettings settings) { settings_ = std::move(settings); }

  // The server's latest version when it is newer than the running one;
  // absent when it is not, or when the check failed (the reason in *error).
  std::optional<std::string> latestUpdateVersionOnServerWithError(base::ErrorValue* error);

  // The interactive check of -u: reports, shows the menu, acts on the choice.
  void checkForUpdatesWithUI();

  // Shows the changes, asks, downloads, verifies, extracts and installs.
  void autoUpdateSelfFromURL(const URL& archiveURL);

 private:
  bool offers(DVCLIAutoUpdaterProvider::Operation operation) const {
    return delegate_ && delegate_->offers(operation);
  }

  const std::shared_ptr<text::SgrConverter> sgrConverter_;
  const std::string versionCheckHeaderName_;
  const std::string appName_;
  const std::string currentVersionStr_;
  std::optional<std::string> latestVersionStr_;
  std::shared_ptr<DVCLIAutoUpdaterProvider> delegate_;
  UpdateSettings settings_ = builtInUpdateSettings();
};

// Moves one file or folder to the user's Trash; false for an absent path or
// when the Trash refuses it.
bool moveFileToTrash(const std::optional<std::string>& path);

// Reads one selection from standard input: skips white space, takes the next
// word and returns its first character; absent at the end of input.
std::optional<char> readSelection();

}  // namespace update
