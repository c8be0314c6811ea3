/*
 * Serves small HTML pages from the test's own server, runs the binary on them and checks pixels of
 * the icon that comes out. A page from serveHeldPage() shares three atomics with the test: the
 * server's handler sets requested, counts in asked and then waits for release. TearDown sets
 * release before it stops the server.
 */
#include "support/iconify_fixture.h"

#include <thread>

std::string page(const std::string& body, const std::string& head) {
  return "<!DOCTYPE html><html><head>" + head + "</head><body style=\"margin:0\">" + body +
         "</body></html>";
}

std::string solidPage(const std::string& css, const std::string& head) {
  return "<!DOCTYPE html><html><head>" + head + "</head><body style=\"margin:0;background:" + css +
         "\"></body></html>";
}

void expectPageAndFavicon(const platform::Image& icon, platform::Rgba pageColour,
                          std::optional<platform::Rgba> faviconColour) {
  // A fatal assertion leaves only this function, so an icon of another size never reaches the
  // pixel reads below, while the calling test goes on.
  ASSERT_EQ(icon.width(), 512);
  ASSERT_EQ(icon.height(), 512);
  EXPECT_TRUE(colourNear(icon.pixelAt(200, 200), pageColour));  // screenshot square
  EXPECT_TRUE(colourNear(icon.pixelAt(100, 40), pageColour));
  EXPECT_TRUE(colourNear(icon.pixelAt(405, 150), pageColour));  // right of it, below the favicon
  EXPECT_EQ(icon.pixelAt(10, 300).a, 0);                        // background stays transparent
  EXPECT_EQ(icon.pixelAt(500, 200).a, 0);
  // The region is 76 by 75 pixels, 5700 in all, of which more than 500 must match the label's blue
  // within 4 per channel.
  int labelBlue = 0;
  for (int y = 386; y <= 460; ++y)
    for (int x = 105; x <= 180; ++x)
      labelBlue += colourNear(icon.pixelAt(x, y), {44, 59, 149, 255}, 4);
  EXPECT_GT(labelBlue, 500);  // the label below the screenshot is visible
  if (faviconColour) {
    for (auto [x, y] : {std::pair{470, 50}, {400, 60}, {392, 2}, {487, 97}})
      EXPECT_TRUE(colourNear(icon.pixelAt(x, y), *faviconColour)) << x << "," << y;
  } else {
    // Without a favicon, the first point lies outside the page's square and the second inside it.
    EXPECT_EQ(icon.pixelAt(470, 50).a, 0);
    EXPECT_TRUE(colourNear(icon.pixelAt(400, 60), pageColour));
  }
}

void IconifyTest::SetUp() {
  // Processes the binary leaves behind become children of this one, where childProcesses() can
  // find them.
  adoptOrphans();
}

void IconifyTest::TearDown() {
  release = true;
  server.stop();
}

void IconifyTest::serve(const std::string& path, const std::string& body, const std::string& type) {
  server.routes().Get(path, [body, type](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, type.c_str());
  });
}

void IconifyTest::serveHeldPage(const std::string& path, std::chrono::seconds hold) {
  server.routes().Get(path, [this, hold](const httplib::Request&, httplib::Response& res) {
    requested = true;
    ++asked;
    // The result is ignored on purpose: the page is sent even when hold runs out first.
    eventually([&] { return release.load(); }, hold);
    res.set_content(solidPage("rgb(0,160,0)"), "text/html");
  });
}

ProgramOptions IconifyTest::options(std::map<std::string, std::optional<std::string>> env) {
  ProgramOptions o;
  o.env = std::move(env);
  // An entry without a value, which removes the variable from the program's environment, also
  // counts as present and keeps the default out.
  if (!o.env.count("SNAPGLYPH_PAGE_TIMEOUT")) o.env["SNAPGLYPH_PAGE_TIMEOUT"] = "30";
  o.timeoutSeconds = 120;
  return o;
}

ProgramResult IconifyTest::snapGlyph(const std::vector<std::string>& args,
                                     const ProgramOptions& o) {
  return runSnapGlyph(args, o);
}
