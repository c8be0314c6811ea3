/*
 * Keeps one status line on standard error current and has it registered with the console while it
 * may be drawn. update() stores the counts and goes on to show(), which composes, cuts and writes
 * the line; hide() wipes it. onTerminal_ turns drawing off: it starts false when standard error is
 * no terminal, and finish() clears it so that nothing follows the summary.
 */
#include "app/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "base/printable_text.h"
#include "base/write_all.h"

namespace app {

namespace {

constexpr const char* ERASE_LINE = "\r\x1b[K";

size_t terminalWidth() {
  struct winsize size {};
  if (::ioctl(2, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// The text cut to fit the width (counting UTF-8 characters, not bytes).
std::string fitted(const std::string& text, size_t width) {
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // Stops one short of the width: at width 80 the 80th character is dropped and 79 stay, which
    // leaves the last column free for one-column characters. The cut falls on a lead byte, so no
    // UTF-8 character is split.
    if (++characters >= width) return text.substr(0, i);
  }
  return text;
}

}  // namespace

ProgressLine::ProgressLine(size_t files) : files_(files), onTerminal_(::isatty(2)) {
  if (onTerminal_) setConsoleStatusLine(this);
}

ProgressLine::~ProgressLine() {
  // After finish() this returns at once, so the summary stays on the screen.
  if (!onTerminal_) return;
  setConsoleStatusLine(nullptr);
  hide();
}

std::string ProgressLine::text() const {
  std::string line =
      "snapGlyph: " + std::to_string(done_) + " of " + std::to_string(workers_) + " files done";
  if (failed_) line += ", " + std::to_string(failed_) + " failed";
  if (!loading_.empty()) line += " - loading " + base::printableText(loading_);
  return line;
}

void ProgressLine::update(size_t done, size_t failed, size_t workers, const std::string& loading) {
  if (!onTerminal_) return;
  done_ = done;
  failed_ = failed;
  workers_ = workers;
  loading_ = loading;
  // visible_ is needed here: after hide() the same text must be drawn again, although drawn_ still
  // equals it.
  if (visible_ && fitted(text(), terminalWidth()) == drawn_) return;
  show();
}

void ProgressLine::hide() {
  if (!visible_) return;
  base::writeAll(2, ERASE_LINE);
  visible_ = false;
}

void ProgressLine::show() {
  if (!onTerminal_ || workers_ == 0) return;
  drawn_ = fitted(text(), terminalWidth());
  base::writeAll(2, std::string(ERASE_LINE) + drawn_);
  visible_ = true;
}

void ProgressLine::finish(size_t iconsSet, size_t failed, size_t skipped) {
  if (!onTerminal_) return;
  hide();
  setConsoleStatusLine(nullptr);
  base::writeAll(2, std::to_string(files_) + (files_ == 1 ? " file: " : " files: ") +
                        std::to_string(iconsSet) +
                        (iconsSet == 1 ? " icon set, " : " icons set, ") + std::to_string(failed) +
                        " failed, " + std::to_string(skipped) + " skipped\n");
  onTerminal_ = false;
}

}  // namespace app
