// What the end-to-end tests of the main job share: pages served on
// 127.0.0.1 by a test server, .webloc files in a fresh folder, the real
// snapGlyph binary run on them, and checks of the icons it stored.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/image/image.h"
#include "support/eventually.h"
#include "support/icon_check.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_server.h"
#include "support/text.h"

inline const platform::Rgba PAGE_GREEN{0, 160, 0, 255};
inline const platform::Rgba ICON_BLUE{0, 0, 255, 255};
inline const platform::Rgba RED{255, 0, 0, 255};

// An HTML page with the body (no margin) and the head elements.
std::string page(const std::string& body, const std::string& head = "");
// An empty page whose background is the CSS colour.
std::string solidPage(const std::string& css, const std::string& head = "");

// Checks the icon's parts, in top-left pixel coordinates: the screenshot
// square shows the page colour, the label stays visible, and the favicon
// square shows faviconColour (or the page and transparency without one).
void expectPageAndFavicon(const platform::Image& icon, platform::Rgba pageColour,
                          std::optional<platform::Rgba> faviconColour);

class IconifyTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Serves body under path.
  void serve(const std::string& path, const std::string& body,
             const std::string& type = "text/html");
  // A green page whose answer waits until the test sets `release` (at most
  // hold); `requested` tells that the browser has asked for it, `asked` how
  // often.
  void serveHeldPage(const std::string& path, std::chrono::seconds hold = std::chrono::seconds(20));

  // Options of a run: a page time-out of 30 s unless env names another.
  ProgramOptions options(std::map<std::string, std::optional<std::string>> env = {});
  ProgramResult snapGlyph(const std::vector<std::string>& args, const ProgramOptions& o);
  ProgramResult snapGlyph(const std::vector<std::string>& args) {
    return snapGlyph(args, options());
  }

  TempDir dir;
  TestServer server;
  std::atomic<bool> requested{false}, release{false};
  std::atomic<int> asked{0};
};
