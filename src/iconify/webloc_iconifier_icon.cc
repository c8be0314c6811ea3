// The composition: the captured page and the favicon drawn onto a copy of the
// base icon, set as the custom icon of the file (followed if it moved, or
// found again by its URL in its folder).
#include "base/console.h"
#include "base/path.h"
#include "iconify/link_file.h"
#include "iconify/webloc_file.h"
#include "iconify/webloc_iconifier.h"
#include "platform/desktop/custom_icon_store.h"
#include "platform/image/dead_link_mark.h"
#include "platform/system/background_work.h"
#include "platform/system/file_system.h"

namespace iconify {

namespace {

// Where the two drawings land on the 512 x 512 icon, in drawing coordinates
// (origin bottom-left).
constexpr platform::Rect SCREENSHOT_RECT{95, 160, 320, 320};
constexpr platform::Rect FAVICON_RECT{390, 412, 100, 100};
// How long a second try to store an icon waits.
constexpr double ICON_STORE_RETRY_SECONDS = 0.3;

// Another link file of the same kind in the folder with the same URL and no
// icon yet.
std::optional<std::string> findFileWithURL(const std::string& folder, const std::string& url,
                                           LinkKind kind) {
  auto names = platform::contentsOfDirectory(folder);
  if (!names) return std::nullopt;
  for (const std::string& name : *names) {
    std::string candidate = base::appendingPathComponent(folder, name);
    if (linkKindOfName(candidate) != kind) continue;
    auto link = readLinkFile(candidate);
    if (!link || link->url != url) continue;
    if (linkFileHasCustomIcon(*link)) continue;
    return candidate;
  }
  return std::nullopt;
}

// The address the file that now stands at path holds.
std::optional<std::string> urlOfFileNow(const std::string& path) {
  auto link = readLinkFile(path);
  return link ? link->url : std::nullopt;
}

}  // namespace

void WeblocIconifier::drawAndSetIcon() {
  if (!webView_) return;  // closed
  platform::Rect frame = webView_->frame();
  ++capturesInFlight_;
  webView_->cacheDisplayInRect(
      frame, [this](std::optional<platform::Image> capture, const base::ErrorValue& error) {
        --capturesInFlight_;
        if (!capture) {
          PrintfErr(" -> FAIL: %@\n    %@\n    %@\n    %@\n", weblocFilePath_, displayedURL(),
                    error, error.userInfo);
          failWith(error.description.empty() ? base::describeError(error) : error.description);
        } else {
          composeAndSetIcon(std::move(*capture));
        }
        tellPageNeed();
      });
}

// What a composition carries to the background and back.
struct WeblocIconifier::Composition {
  std::optional<platform::Image> capture;  // none for a dead link whose page never came
  std::optional<platform::Image> icon, favicon;
  std::string target;
  std::optional<DeadLink> dead{};  // marked over the drawing
  // Not marked, but checked again by the next run (a first server error).
  std::optional<DeadLink> checkAgain{};
  int status = 0;  // the main document's HTTP status, for the record
  bool drawn = false;
  bool stored = false;
  base::ErrorValue error{};
  std::string thumbnailProblem{};
};

std::optional<std::string> WeblocIconifier::compositionTarget() {
  auto moved = pathFromSavedAlias();
  std::string target = moved.value_or(weblocFilePath_.value_or(""));
  // The file is gone and another stands under its name (it was removed and a
  // new one written while its page loaded): unless that one holds the same
  // address, the page shown is not its page.
  bool replaced = !moved && fileAliasHandle_ && platform::fileExistsAtPath(target) &&
                  urlOfFileNow(target) != weblocURL_;
  if (replaced || !platform::fileExistsAtPath(target)) {
    VerbosePrintf(
        " -> can't find file even through its alias handle (moved to another volume?).\n");
    VerbosePrintf("    searching in containing folder for .weblocs with the same URL.\n");
    auto found = findFileWithURL(base::deletingLastPathComponent(target), weblocURL_.value_or(""),
                                 link_ ? link_->kind : LinkKind::Webloc);
    if (!found) {
      PrintfErr(" -> FAIL: Cannot find file. Must have been moved to another volume or deleted.\n");
      failWith("Cannot find file. Must have been moved to another volume or deleted.");
      return std::nullopt;
    }
    VerbosePrintf("    found file with matching URL:\n      %@\n", *found);
    target = *found;
  }
  return target;
}

void WeblocIconifier::composeAndSetIcon(platform::Image capture) {
  std::optional<platform::Image> icon =
      context_.baseIconImage ? context_.baseIconImage->copy() : std::nullopt;
  if (!icon) {
    PrintfErr(" -> FAIL: Cannot set icon: out of memory\n    %@\n", weblocFilePath_);
    failWith("Cannot set icon: out of memory");
    return;
  }
  auto target = compositionTarget();
  if (!target) return;
  // The background job gets copies of its own: the base icon and the
  // favicon stay with the main loop.
  auto composition = std::make_shared<Composition>(
      Composition{std::move(capture), std::move(icon), favicon_ ? favicon_->copy() : std::nullopt,
                  std::move(*target)});
  if (auto answer = webView_ ? webView_->mainDocumentAnswer() : std::nullopt)
    composition->status = answer->status;
  if (auto dead = context_.markDeadLinks ? deadLinkOfPage() : std::nullopt) {
    if (dead->needsSecondCheck && !seenInTheCheckBefore(*dead))
      composition->checkAgain = dead;
    else
      composition->dead = dead;
  }
  storeInBackground(std::move(composition), false);
}

std::optional<DeadLink> WeblocIconifier::deadLinkOfPage() const {
  auto answer = webView_ ? webView_->mainDocumentAnswer() : std::nullopt;
  if (!answer || !weblocURL_) return std::nullopt;
  return deadLinkOfAnswer(answer->status, *weblocURL_, answer->url);
}

bool WeblocIconifier::seenInTheCheckBefore(const DeadLink& dead) const {
  auto before = lastLinkCheck(weblocFilePath_.value_or(""));
  return before && before->cause == dead.cause;
}

void WeblocIconifier::markFailedLoadIfDead(const base::ErrorValue& error) {
  if (!context_.markDeadLinks || !weblocFilePath_) return;
  auto name = error.userInfo.find("ErrorName");
  auto dead = deadLinkOfFailure(name == error.userInfo.end() ? "" : name->second);
  std::string target = pathFromSavedAlias().value_or(*weblocFilePath_);
  if (!dead) {
    bool timedOut = error.code == -7;  // net::ERR_TIMED_OUT
    recordLinkCheck(target, "unknown", timedOut ? "no-answer" : "failed", 0);
    return;
  }
  std::optional<platform::Image> icon =
      context_.baseIconImage ? context_.baseIconImage->copy() : std::nullopt;
  if (!icon) return;
  auto composition = std::make_shared<Composition>(
      Composition{std::nullopt, std::move(icon), std::nullopt, std::move(target), dead});
  storeInBackground(std::move(composition), false);
}

void WeblocIconifier::recordLinkCheck(const std::string& target, const std::string& state,
                                      const std::string& cause, int code) {
  if (!iconify::recordLinkCheck(target, state, cause, code))
    VerbosePrintf(" -> the link's check cannot be recorded in the file's metadata.\n");
}

void WeblocIconifier::storeInBackground(std::shared_ptr<Composition> composition, bool again) {
  ++storesInFlight_;
  platform::runInBackground(
      [composition] {
        Composition& c = *composition;
        if (!c.drawn) {
          if (c.capture)
            c.icon->drawImage(*c.capture, SCREENSHOT_RECT, platform::CompositingOperation::Copy,
                              1.0);
          if (c.favicon)
            c.icon->drawImage(*c.favicon, FAVICON_RECT, platform::CompositingOperation::SourceOver,
                              1.0);
          if (c.dead) platform::drawDeadLinkMark(*c.icon, c.dead->words);
          c.drawn = true;
        }
        c.stored = setLinkFileIcon(*c.icon, c.target, &c.error, &c.thumbnailProblem);
        // Runs without -f try the page again.
        if (c.stored && (c.dead || c.checkAgain)) platform::markIconForAnotherCheck(c.target);
      },
      [this, composition, again] {
        --storesInFlight_;
        storeFinished(composition, again);
        tellPageNeed();
      });
}

void WeblocIconifier::storeFinished(std::shared_ptr<Composition> composition, bool again) {
  const base::ErrorValue& error = composition->error;
  if (composition->stored) {
    // File managers that read the thumbnail cache will not show this one.
    if (!composition->thumbnailProblem.empty())
      VerbosePrintf(" -> thumbnails not written: %@\n", composition->thumbnailProblem);
    if (composition->dead) {
      recordLinkCheck(composition->target, "dead", composition->dead->cause,
                      composition->dead->code ? composition->dead->code : composition->status);
      // Its page (or the failure before) has been told; this tells why the
      // icon says so.
      PrintfErr(" -> FAIL: dead link: %@\n    %@\n", composition->dead->words, composition->target);
      failWith("dead link: " + composition->dead->words);
      composeAgain_ = false;
      return;
    }
    if (context_.markDeadLinks)
      recordLinkCheck(composition->target, composition->checkAgain ? "unknown" : "alive",
                      composition->checkAgain ? composition->checkAgain->cause : "",
                      composition->status);
    setSelfAsDone();
    if (composeAgain_ && storesInFlight_ == 0) {
      composeAgain_ = false;
      doneLoading();
    }
    return;
  }
  if (!again && platform::iconStoreErrorIsTransient(error)) {
    // The metadata store was restarted; once the main loop has passed on the
    // bus's notice of it, a second try reaches the new one.
    ++storesInFlight_;
    storeRetryTimer_ = platform::Timer(ICON_STORE_RETRY_SECONDS, [this, composition] {
      --storesInFlight_;
      composition->error = base::ErrorValue();
      storeInBackground(composition, true);
    });
    return;
  }
  // Reported, unlike a silent " -> done" for an icon that was never set.
  PrintfErr(" -> FAIL: Cannot set icon: %@\n    %@\n", error.description, composition->target);
  failWith("Cannot set icon: " + error.description);
  // What to do about it, once per run rather than with every file.
  static bool explained = false;
  if (platform::iconStoreIsUnavailable(error) && !explained) {
    explained = true;
    PrintfErr(
        "    Icons are stored through the desktop session's D-Bus: run snapGlyph inside your "
        "desktop session,\n    or under dbus-run-session (with the gvfs-daemons package "
        "installed).\n");
  }
}

}  // namespace iconify
