// The favicon step of a page, driven by synthetic browser answers: which
// commands it sends, in which order, and what the run's cache saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>

#include "base/base64.h"
#include "platform/system/run_loop.h"
#include "platform/web/chromium/favicon_loader.h"
#include "platform/web/chromium/icon_fetch.h"
#include "support/icon_check.h"
#include "support/scripted_channel.h"
#include "support/test_server.h"

using platform::chromium::FaviconCache;
using platform::chromium::FaviconLoader;
using platform::chromium::Json;
using platform::chromium::Session;
using platform::chromium::SharedImage;

namespace {

std::string base64(const std::string& bytes) {
  return *base64Encoding(ByteBuffer(bytes.begin(), bytes.end()));
}

// The flag tells a loader that finished without an icon from one that has not finished yet; the
// icon is null in both cases.
struct Outcome {
  bool done = false;
  SharedImage icon;
};

// The callback writes through a reference to the outcome, so declare the outcome before the loader
// returned here; it then outlives the loader.
std::unique_ptr<FaviconLoader> startLoader(ScriptedChannel<>& channel, FaviconCache& cache,
                                           Outcome& outcome) {
  auto loader = std::make_unique<FaviconLoader>(Session(channel, "S"), cache, "F",
                                                [&outcome](SharedImage icon) {
                                                  outcome.done = true;
                                                  outcome.icon = std::move(icon);
                                                });
  loader->start();
  return loader;
}

// Runs the main loop until the condition holds (false when the loop has
// nothing left to run first).
bool runLoopUntil(const std::function<bool()>& holds) {
  // The condition is read once more when a slice reports nothing left to run, since the work
  // before that may have made it true.
  while (!holds())
    if (!platform::runMainLoopSlice(0.1)) return holds();
  return true;
}

// Plays the document queries that come before an icon request: the root, the matching links, then
// the attributes of each link in turn, as a flat list of names and values. Links get the node ids
// 10, 11 and so on, and the URL serves as base URL too.
void answerDocument(ScriptedChannel<>& channel, const std::string& url,
                    const std::vector<std::vector<std::string>>& links) {
  channel.answer("DOM.getDocument",
                 {{"root", {{"nodeId", 1}, {"documentURL", url}, {"baseURL", url}}}});
  Json ids = Json::array();
  for (size_t i = 0; i < links.size(); ++i) ids.push_back(int(10 + i));
  Json query = channel.answer("DOM.querySelectorAll", {{"nodeIds", ids}});
  EXPECT_EQ(query["selector"], platform::chromium::ICON_LINK_SELECTOR);
  for (const auto& attributes : links)
    channel.answer("DOM.getAttributes", {{"attributes", attributes}});
}

}  // namespace

TEST(FaviconLoader, FetchesTheChosenLinkOncePerRunAndSharesIt) {
  ScriptedChannel<> channel;
  FaviconCache cache;
  Outcome first, second, third;
  auto a = startLoader(channel, cache, first);
  answerDocument(channel, "http://site.test/a/page.html",
                 {{"rel", "icon", "href", "small.png", "sizes", "16x16"},
                  {"href", "big.png", "REL", "apple-touch-icon", "sizes", "128x128"}});
  // A second page of the site asks while the fetch runs: it waits for it.
  auto b = startLoader(channel, cache, second);
  // The first page names the icon as big.png beside /a/page.html, this one as /a/big.png. Both
  // resolve to one URL, and only by that can the second page join the running fetch.
  answerDocument(channel, "http://site.test/b.html",
                 {{"rel", "apple-touch-icon", "href", "/a/big.png", "sizes", "128x128"}});
  Json request =
      channel.answer("Network.loadNetworkResource",
                     {{"resource", {{"success", true}, {"httpStatusCode", 200}, {"stream", "7"}}}});
  EXPECT_EQ(request["url"], "http://site.test/a/big.png");
  EXPECT_EQ(request["frameId"], "F");
  std::string png = solidPng(128, 128, 0, 0, 255);
  // The two pieces are encoded separately. 100 bytes are 33 groups of three and one byte over, so
  // the first text ends in padding: each piece has to be decoded by itself before the bytes are
  // joined.
  channel.answer("IO.read",
                 {{"data", base64(png.substr(0, 100))}, {"base64Encoded", true}, {"eof", false}});
  EXPECT_FALSE(first.done);
  channel.answer("IO.read",
                 {{"data", base64(png.substr(100))}, {"base64Encoded", true}, {"eof", true}});
  // Decoded off the main loop.
  ASSERT_TRUE(runLoopUntil([&] { return first.done && second.done; }));
  channel.skip("IO.close");
  ASSERT_TRUE(first.icon);
  // Compares pointers: both pages hold the same decoded image, not equal copies.
  EXPECT_EQ(first.icon, second.icon);
  EXPECT_TRUE(colourNear(first.icon->pixelAt(5, 5), {0, 0, 255, 255}));

  // Later pages with the same icon send no request for it.
  auto c = startLoader(channel, cache, third);
  answerDocument(channel, "http://site.test/c.html", {{"rel", "icon", "href", "a/big.png"}});
  // Done without a turn of the main loop: a kept icon is handed over during the last answer.
  EXPECT_TRUE(third.done);
  EXPECT_EQ(third.icon, first.icon);
  EXPECT_TRUE(channel.sent.empty());
  while (platform::runMainLoopSlice(0.01)) {
  }
}

TEST(FaviconLoader, ASiteWithoutIconCostsOneFailedRequestPerRun) {
  ScriptedChannel<> channel;
  FaviconCache cache;
  // Without links the loader falls back to /favicon.ico at the page's origin, port included. Only
  // page 0 has a request to answer; its failure is kept, so pages 1 and 2 finish without an icon
  // once the link query is answered.
  for (int page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    Outcome outcome;
    auto loader = startLoader(channel, cache, outcome);
    answerDocument(channel, "http://plain.test:8080/doc/" + std::to_string(page) + ".html", {});
    if (page == 0) {
      Json request = channel.answer("Network.loadNetworkResource",
                                    {{"resource",
                                      {{"success", false},
                                       {"httpStatusCode", 404},
                                       {"netErrorName", "net::ERR_HTTP_RESPONSE_CODE_FAILURE"}}}});
      EXPECT_EQ(request["url"], "http://plain.test:8080/favicon.ico");
    }
    EXPECT_TRUE(outcome.done);
    EXPECT_FALSE(outcome.icon);
    EXPECT_TRUE(channel.sent.empty());
  }
  EXPECT_TRUE(cache.knows("http://plain.test:8080/favicon.ico"));
}

TEST(FaviconLoader, BrokenLinksGiveWayToTheNextCandidateAndDataIconsNeedNoRequest) {
  ScriptedChannel<> channel;
  FaviconCache cache;
  Outcome outcome;
  auto loader = startLoader(channel, cache, outcome);
  std::string dataIcon = "data:image/png;base64," + base64(solidPng(8, 8, 255, 0, 0));
  // Tried in the order 96, 64, 16: the first fails to load, the second is not an image, the third
  // decodes. The sizes are only the page's claim, as the last image is really 8 x 8.
  answerDocument(channel, "https://s.test/",
                 {{"rel", "icon", "href", "/missing.png", "sizes", "96x96"},
                  {"rel", "icon", "href", "data:image/png;base64,AAAA", "sizes", "64x64"},
                  {"rel", "icon", "href", dataIcon, "sizes", "16x16"}});
  const Json failed = {{"message", "net::ERR_FAILED"}};
  channel.answer("Network.loadNetworkResource", Json::object(), &failed);
  ASSERT_TRUE(runLoopUntil([&] { return outcome.done; }));
  ASSERT_TRUE(outcome.icon);
  EXPECT_TRUE(colourNear(outcome.icon->pixelAt(1, 1), {255, 0, 0, 255}));
  EXPECT_TRUE(channel.sent.empty());
}

TEST(FaviconLoader, AFetchCutOffByTheBrowserIsNotKept) {
  ScriptedChannel<> channel;
  FaviconCache cache;
  Outcome outcome;
  auto loader = startLoader(channel, cache, outcome);
  answerDocument(channel, "http://gone.test/", {});
  // Here the command itself fails, unlike the 404 above, which was an answer about the resource
  // and was kept. This failure says nothing about the site's icon, so the cache must not remember
  // it.
  const Json closed = {{"message", "connection closed"}};
  channel.answer("Network.loadNetworkResource", Json::object(), &closed);
  EXPECT_TRUE(outcome.done);
  EXPECT_FALSE(outcome.icon);
  EXPECT_FALSE(cache.knows("http://gone.test/favicon.ico"));
}

TEST(FaviconLoader, OversizedBodiesAndUnexpectedTypesGiveNoIcon) {
  ScriptedChannel<> channel;
  FaviconCache cache;
  Outcome big, odd;
  auto loader = startLoader(channel, cache, big);
  answerDocument(channel, "http://big.test/", {});
  channel.answer("Network.loadNetworkResource",
                 {{"resource", {{"success", true}, {"httpStatusCode", 200}, {"stream", "1"}}}});
  // One piece stays within the limit and two exceed it: a limit of 1000 would give 501 and then
  // 1002 bytes. Neither piece says eof, so the loader has to stop reading by itself.
  std::string piece(platform::chromium::MAX_ICON_BYTES / 2 + 1, 'x');
  channel.answer("IO.read", {{"data", piece}, {"eof", false}});
  channel.answer("IO.read", {{"data", piece}, {"eof", false}});
  channel.skip("IO.close");
  EXPECT_TRUE(big.done);
  EXPECT_FALSE(big.icon);

  auto other = startLoader(channel, cache, odd);
  // Both members have the wrong type. The loader finishes on this answer and sends no link query.
  channel.answer("DOM.getDocument", {{"root", {{"nodeId", "one"}, {"documentURL", 5}}}});
  EXPECT_TRUE(odd.done);  // no URL to take an icon from
  EXPECT_FALSE(odd.icon);
  EXPECT_TRUE(channel.sent.empty());
}
