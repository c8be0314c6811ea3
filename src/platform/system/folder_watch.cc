/*
 * Drains a non-blocking inotify descriptor into a yes-or-no answer, and on the way keeps the set
 * of names written to but not yet closed. That set is only as fresh as the last takeChanges()
 * call.
 */
#include "platform/system/folder_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

constexpr uint32_t CHANGES = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM |
                             IN_DELETE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

FolderWatch::FolderWatch(const std::string& folder)
    : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  // Without the watch the descriptor is dropped, so watching() turns false and takeChanges()
  // reports nothing.
  if (fd_ && ::inotify_add_watch(fd_.get(), folder.c_str(), CHANGES | IN_ONLYDIR) < 0) fd_.reset();
}

bool FolderWatch::takeChanges() {
  if (!fd_) return false;
  bool changed = false;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    ssize_t got = ::read(fd_.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // Records vary in length: the header is followed by len bytes of name, padded with nulls,
      // hence the strnlen below.
      at += ssize_t(sizeof(inotify_event) + event->len);
      if (event->mask & IN_IGNORED) continue;  // the watch itself ended
      changed = true;
      if (event->len == 0) continue;  // the folder itself, or an overflow
      std::string name(event->name, ::strnlen(event->name, event->len));
      if (event->mask & IN_MODIFY)
        beingWritten_.insert(name);
      else if (event->mask & (IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM))
        beingWritten_.erase(name);
    }
  }
  return changed;
}

}  // namespace platform
