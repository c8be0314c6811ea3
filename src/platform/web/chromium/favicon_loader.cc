/*
 * Searches for a page's site icon and reports it once, or null when none is found in time. It asks
 * the browser for the document, then its icon links, then each link's attributes;
 * chooseCandidates() makes a list of URLs from these, and tryNext() works through it until one
 * yields an image. A step that fails moves the search on with what is known so far instead of
 * ending it.
 */
#include "platform/web/chromium/favicon_loader.h"

#include <algorithm>
#include <cctype>

#include "base/ascii.h"
#include "platform/image/favicon_decoder.h"
#include "platform/image/favicon_image.h"
#include "platform/net/url.h"
#include "platform/web/chromium/icon_fetch.h"
#include "platform/web/chromium/json_fields.h"

namespace platform::chromium {

FaviconLoader::FaviconLoader(Session session, FaviconCache& cache, std::string frameId, Done done)
    : session_(std::move(session)),
      cache_(cache),
      frameId_(std::move(frameId)),
      done_(std::move(done)) {}

void FaviconLoader::start() {
  // One timer bounds the whole search, DOM queries and all candidates together, not each step.
  timer_ = Timer(FAVICON_LOOKUP_SECONDS, life_.guard([this] { finish(nullptr); }));
  session_.send(
      "DOM.getDocument", {{"depth", 0}},
      life_.guard([this](const Json& result, const Json* error) { onDocument(result, error); }));
}

void FaviconLoader::onDocument(const Json& result, const Json* error) {
  const Json& root = objectField(result, "root");
  baseURL_ = textField(root, "baseURL");
  documentURL_ = textField(root, "documentURL");
  if (baseURL_.empty()) baseURL_ = documentURL_;
  // Without a document node no links can be asked for, which leaves /favicon.ico at the document's
  // origin, if its URL is known.
  if (error || intField(root, "nodeId") <= 0) {
    chooseCandidates();
    return;
  }
  session_.send("DOM.querySelectorAll",
                {{"nodeId", intField(root, "nodeId")}, {"selector", ICON_LINK_SELECTOR}},
                life_.guard([this](const Json& links, const Json* linksError) {
                  onLinks(links, linksError);
                }));
}

void FaviconLoader::onLinks(const Json& result, const Json* error) {
  const Json& nodes = arrayField(result, "nodeIds");
  if (error || nodes.empty()) {
    chooseCandidates();
    return;
  }
  size_t count = std::min(nodes.size(), MAX_ICON_LINKS);
  links_.resize(count);
  // Set to the full count before the first command goes out, as the replies count it down.
  attributesLeft_ = count;
  for (size_t i = 0; i < count; ++i) {
    // An id of the wrong type becomes 0 and is still sent: every link needs a reply, or the count
    // would not reach zero.
    int nodeId = nodes[i].is_number_integer() ? nodes[i].get<int>() : 0;
    session_.send("DOM.getAttributes", {{"nodeId", nodeId}},
                  life_.guard([this, i](const Json& attributes, const Json* attributesError) {
                    onAttributes(i, attributes, attributesError);
                  }));
  }
}

void FaviconLoader::onAttributes(size_t index, const Json& result, const Json* error) {
  if (!error) {
    // A flat list: name, value, name, value, ...
    const Json& list = arrayField(result, "attributes");
    IconLink& link = links_[index];
    // Steps by pairs and ignores a name without a value: a list of five entries gives two
    // attributes.
    for (size_t i = 0; i + 1 < list.size(); i += 2) {
      if (!list[i].is_string() || !list[i + 1].is_string()) continue;
      std::string name = base::asciiLowercase(list[i].get<std::string>());
      std::string value = list[i + 1].get<std::string>();
      if (name == "rel")
        link.rel = value;
      else if (name == "href")
        link.href = value;
      else if (name == "sizes")
        link.sizes = value;
      else if (name == "type")
        link.type = value;
    }
  }
  // Failed replies count too, leaving their link's fields empty. With three links, the third reply
  // moves on, whichever link it belongs to.
  if (--attributesLeft_ == 0) chooseCandidates();
}

void FaviconLoader::chooseCandidates() {
  std::vector<std::string> urls;
  for (const std::string& href : rankIconHrefs(links_, FAVICON_DRAWN_SIDE))
    if (auto url = resolveURL(baseURL_, href)) urls.push_back(*url);
  // Added last, so the page's own links are tried first.
  if (auto origin = urlOrigin(documentURL_)) urls.push_back(*origin + "/favicon.ico");
  links_.clear();
  // Duplicates are skipped, so a page that links to its own /favicon.ico tries it once. The limit
  // counts distinct URLs, and with enough links /favicon.ico falls outside it.
  for (const std::string& url : urls)
    if (candidates_.size() < MAX_ICON_TRIES &&
        std::find(candidates_.begin(), candidates_.end(), url) == candidates_.end())
      candidates_.push_back(url);
  // Reversed because tryNext() takes from the back: A, B, C is stored as C, B, A, and A is tried
  // first.
  std::reverse(candidates_.begin(), candidates_.end());
  tryNext();
}

void FaviconLoader::tryNext() {
  if (candidates_.empty()) {
    finish(nullptr);
    return;
  }
  std::string url = std::move(candidates_.back());
  // Removed before it is tried, so each nested tryNext() has one candidate fewer and the recursion
  // ends.
  candidates_.pop_back();
  // A data URL carries its own bytes, so it goes straight to the decoder, past the cache and the
  // network.
  if (urlScheme(url) == "data") {
    auto bytes = decodeDataURL(url, MAX_ICON_BYTES);
    if (!bytes) {
      tryNext();
      return;
    }
    decodeFaviconInBackground(std::move(*bytes), life_.guard([this](std::optional<Image> icon) {
      if (icon)
        finish(std::make_shared<const Image>(std::move(*icon)));
      else
        tryNext();
    }));
    return;
  }
  // The fetch captures copies and not this, since other pages may wait for the same fetch and it
  // must not depend on this loader.
  cache_.lookup(
      url, &session_.channel(),
      [session = session_, frameId = frameId_, url](FaviconCache::FetchDone done) {
        return std::shared_ptr<void>(IconFetch::start(session, frameId, url, std::move(done)));
      },
      life_.guard([this](SharedImage icon) {
        if (icon)
          finish(std::move(icon));
        else
          tryNext();
      }));
}

void FaviconLoader::finish(SharedImage icon) {
  // The timer and a result can both arrive; the first one decides.
  if (finished_) return;
  finished_ = true;
  timer_.cancel();
  // Moved to a local so that the handler outlives the loader, should the call destroy it.
  auto done = std::move(done_);
  if (done) done(std::move(icon));
}

}  // namespace platform::chromium
