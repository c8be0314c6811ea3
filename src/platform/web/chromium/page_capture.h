// The captures asked of one page. Each renders what the view shows (the
// visual viewport, also where the page has scrolled) at the size it is used
// at, once the page has loaded and its main frame is not navigating: a
// capture asked while a new document replaces the old one is never answered,
// so it is asked again of the new document once that has loaded. The image
// is decoded off the main loop. Each capture has its own time bound, which
// runs across such repeats; an answer to an earlier request is void.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "base/error_value.h"
#include "platform/image/image.h"
#include "platform/system/lifeline.h"
#include "platform/system/run_loop.h"
#include "platform/web/chromium/session.h"

namespace platform::chromium {

class PageCapture {
 public:
  using Done = std::function<void(std::optional<Image> capture, const base::ErrorValue& error)>;
  struct Events {
    // An error value about the page (its URL in the details).
    std::function<base::ErrorValue(int code, const std::string& description)> errorFor;
    // After each done (which may have closed the page).
    std::function<void()> ended;
    // A capture shows a view of nearly one colour: true when the page will
    // ask again (askAgain and send) once its late content may be there,
    // false to take it as it is.
    std::function<bool()> nearlyBlank;
  };
  // What is captured: the view's size, and the side of the square image.
  struct Shot {
    double width = 700, height = 700;
    double side = 700;
  };

  PageCapture(double timeoutSeconds, Events events);

  // A script evaluated in the page just before each capture (hiding consent
  // dialogs); its answer is waited for, whatever it is.
  void setPreparation(std::string script) { preparation_ = std::move(script); }
  PageCapture(const PageCapture&) = delete;
  PageCapture& operator=(const PageCapture&) = delete;

  void add(Done done);
  bool empty() const { return captures_.empty(); }

  // Asks the browser for every capture not on its way.
  void send(const Session& session, const Shot& shot);
  // The main frame began a new document: what was asked is asked again
  // once it has loaded.
  void askAgain();
  // The page's browser went: nothing it still answers counts, and the
  // bounds wait for the next browser.
  void suspend();
  // The waiting captures' handlers, taken out (the page failed for good).
  std::vector<Done> takeAll();

 private:
  struct Pending {
    Done done;
    bool sent = false;
    int attempt = 0;  // answers to an earlier attempt are void
    Timer timer;      // covers every attempt
  };
  void sendMetrics(const Session& session, const Shot& shot, int id, int attempt);
  void sendScreenshot(const Session& session, const Shot& shot, int id, int attempt,
                      const Json& viewport);
  void decoded(int id, int attempt, std::optional<Image> image, bool nearlyBlank,
               const base::ErrorValue& failure);
  bool isCurrent(int id, int attempt) const;
  void end(int id, std::optional<Image> image, const base::ErrorValue& error);

  double timeoutSeconds_;
  Events events_;
  std::string preparation_;
  std::map<int, Pending> captures_;
  int next_ = 1;
  Lifeline life_;
};

}  // namespace platform::chromium
