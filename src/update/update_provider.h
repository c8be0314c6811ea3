// The URL provider of the self-update, and its two implementations: the
// generic DVCLIAutoUpdaterDelegate, which builds every address from one site
// prefix, and SnapGlyphAutoUpdaterDelegate for this tool.
#pragma once

#include <optional>
#include <string>

namespace update {

class DVCLIAutoUpdater;

// An address that parses as an absolute URL.
using URL = std::string;

// The operations a provider may offer. The controller asks offers() first
// and uses a fixed fallback for those not offered.
class DVCLIAutoUpdaterProvider {
 public:
  enum class Operation {
    AppSiteURLPrefix,
    LatestVersionCheckURL,
    LatestVersionInfoWebURL,
    ReleaseNotesHTMLURL,
    LatestVersionZIPURL,
    CommandToRunInstaller,
    WillInstallVersion,
    DidInstallVersion,
    DidFailToInstallVersion,
  };

  virtual ~DVCLIAutoUpdaterProvider() = default;
  virtual bool offers(Operation) const { return false; }

  virtual std::string appSiteURLPrefix() { return ""; }
  virtual std::optional<URL> latestVersionCheckURLWithCurrentVersion(const std::string&) {
    return std::nullopt;
  }
  virtual std::optional<URL> latestVersionInfoWebURLWithCurrentVersion(const std::string&,
                                                                       const std::string&) {
    return std::nullopt;
  }
  virtual std::optional<URL> releaseNotesHTMLURLWithCurrentVersion(const std::string&,
                                                                   const std::string&) {
    return std::nullopt;
  }
  virtual std::optional<URL> latestVersionZIPURLWithCurrentVersion(const std::string&,
                                                                   const std::string&) {
    return std::nullopt;
  }
  virtual std::string commandToRunInstaller() { return "./install.command"; }
  virtual void willInstallVersion(DVCLIAutoUpdater&, const std::optional<std::string>&) {}
  virtual void didInstallVersion(DVCLIAutoUpdater&, const std::optional<std::string>&) {}
  virtual void didFailToInstallVersion(DVCLIAutoUpdater&, const std::optional<std::string>&) {}
};

// Every address under updateSiteBaseURL + "/" + appName + "/".
class DVCLIAutoUpdaterDelegate : public DVCLIAutoUpdaterProvider {
 public:
  DVCLIAutoUpdaterDelegate(std::string appName, std::string updateSiteBaseURL)
      : appName_(std::move(appName)), updateSiteBaseURL_(std::move(updateSiteBaseURL)) {}

  bool offers(Operation operation) const override;
  std::string appSiteURLPrefix() override;
  std::optional<URL> latestVersionCheckURLWithCurrentVersion(const std::string& current) override;
  std::optional<URL> latestVersionInfoWebURLWithCurrentVersion(const std::string& current,
                                                               const std::string& latest) override;
  std::optional<URL> releaseNotesHTMLURLWithCurrentVersion(const std::string& current,
                                                           const std::string& latest) override;
  std::optional<URL> latestVersionZIPURLWithCurrentVersion(const std::string& current,
                                                           const std::string& latest) override;
  std::string commandToRunInstaller() override { return "./install.command -y"; }

 private:
  std::string appName_, updateSiteBaseURL_;
};

class SnapGlyphAutoUpdaterDelegate : public DVCLIAutoUpdaterDelegate {
 public:
  explicit SnapGlyphAutoUpdaterDelegate(std::string updateSiteBaseURL)
      : DVCLIAutoUpdaterDelegate("snapGlyph", std::move(updateSiteBaseURL)) {}
};

// The text parsed as a URL: absent when it is not a valid absolute URL.
std::optional<URL> URLWithString(const std::optional<std::string>& text);

}  // namespace update
