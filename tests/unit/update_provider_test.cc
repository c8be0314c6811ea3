#include <gtest/gtest.h>

#include <cstdlib>

#include "update/dvcli_auto_updater.h"
#include "update/update_provider.h"
#include "update/update_settings.h"

using update::DVCLIAutoUpdater;
using update::DVCLIAutoUpdaterProvider;
using Operation = DVCLIAutoUpdaterProvider::Operation;

TEST(UpdateProvider, AddressesAreConcatenatedUnderTheSitePrefix) {
  update::SnapGlyphAutoUpdaterDelegate provider(
      update::withoutTrailingSlash("https://updates.test/base/"));
  EXPECT_EQ(provider.appSiteURLPrefix(), "https://updates.test/base/snapGlyph/");
  EXPECT_EQ(provider.latestVersionCheckURLWithCurrentVersion("0.9.9"),
            "https://updates.test/base/snapGlyph/?versioncheck=y");
  EXPECT_EQ(provider.latestVersionInfoWebURLWithCurrentVersion("0.9.9", "0.9.10"),
            "https://updates.test/base/snapGlyph/?currentversion=0.9.9");
  EXPECT_EQ(provider.releaseNotesHTMLURLWithCurrentVersion("0.9.9", "0.9.10"),
            "https://updates.test/base/snapGlyph/?whatschanged=y&currentversion=0.9.9");
  EXPECT_EQ(provider.latestVersionZIPURLWithCurrentVersion("0.9.9", "0.9.10"),
            "https://updates.test/base/snapGlyph/0.9.10/snapGlyph-v0.9.10.zip");
  EXPECT_EQ(provider.commandToRunInstaller(), "./install.command -y");
  EXPECT_TRUE(provider.offers(Operation::LatestVersionZIPURL));
  EXPECT_FALSE(provider.offers(Operation::DidInstallVersion));

  // Text that is not a URL gives no address.
  EXPECT_EQ(provider.latestVersionZIPURLWithCurrentVersion("0.9.9", "1 2"), std::nullopt);
  EXPECT_EQ(update::URLWithString(std::string("no scheme")), std::nullopt);
  EXPECT_EQ(update::URLWithString(std::nullopt), std::nullopt);

  // Plain http is never used for updates.
  EXPECT_FALSE(update::isUsableUpdateSite("http://updates.test"));
  EXPECT_FALSE(update::isUsableUpdateSite("https://"));
  EXPECT_TRUE(update::isUsableUpdateSite("https://updates.test/base/"));
  EXPECT_EQ(update::builtInUpdateSettings().siteBaseURL.rfind("https://", 0), 0u);

  update::DVCLIAutoUpdaterProvider bare;
  EXPECT_EQ(bare.commandToRunInstaller(), "./install.command");
  EXPECT_FALSE(bare.offers(Operation::LatestVersionCheckURL));
}

TEST(UpdaterDeathTest, ProviderWithoutCheckAddressIsAProgrammingError) {
  update::DVCLIAutoUpdater updater("snapGlyph", "0.9.9");
  EXPECT_EQ(updater.versionCheckHeaderName(), "Durazizareroziruzazizuvuzidadu");
  EXPECT_TRUE(updater.sgrConverter());
  EXPECT_DEATH(
      updater.latestUpdateVersionOnServerWithError(nullptr),
      "DVCLIAutoUpdater: delegate returned nil for latestVersionCheckURLWithCurrentVersion:");
}

TEST(Updater, AFailedCheckWithoutOutParameterJustGivesAbsent) {
  // Nothing listens on port 1 of this machine.
  ::setenv("SNAPGLYPH_UPDATE_SITE_URL", "https://127.0.0.1:1", 1);
  update::DVCLIAutoUpdater updater("snapGlyph", "0.9.9");
  updater.setDelegate(std::make_shared<update::SnapGlyphAutoUpdaterDelegate>(
      update::builtInUpdateSettings().siteBaseURL));
  EXPECT_EQ(updater.latestUpdateVersionOnServerWithError(nullptr), std::nullopt);
  base::ErrorValue error;
  EXPECT_EQ(updater.latestUpdateVersionOnServerWithError(&error), std::nullopt);
  EXPECT_EQ(error.domain, "curl");
  EXPECT_FALSE(error.description.empty());
  ::unsetenv("SNAPGLYPH_UPDATE_SITE_URL");
}
