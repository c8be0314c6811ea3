// Owners of what GLib and GObject hand out: strings (gchar*), string vectors
// (GStrv), byte buffers (GBytes), key files, object references and errors.
#pragma once

#include <glib-object.h>

#include <string>

#include "platform/system/c_handle.h"

namespace platform {

struct GFreeDeleter {
  void operator()(void* memory) const { g_free(memory); }
};
struct GStrvDeleter {
  void operator()(gchar** strings) const { g_strfreev(strings); }
};
struct GBytesDeleter {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
struct GKeyFileDeleter {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
struct GObjectDeleter {
  void operator()(void* object) const { g_object_unref(object); }
};

using GCharPtr = CHandle<gchar, GFreeDeleter>;
using GStrvPtr = CHandle<gchar*, GStrvDeleter>;
using GBytesPtr = CHandle<GBytes, GBytesDeleter>;
using GKeyFilePtr = CHandle<GKeyFile, GKeyFileDeleter>;
// One reference to a GObject.
template <typename T>
using GObjectPtr = CHandle<T, GObjectDeleter>;

// The text of a string GLib hands over, which is freed; "" for none.
inline std::string takeGString(gchar* text) {
  GCharPtr owner(text);
  return text ? std::string(text) : std::string();
}

// Owner of a GError: freed on destruction.
class GErrorOwner {
 public:
  GErrorOwner() = default;
  GErrorOwner(const GErrorOwner&) = delete;
  GErrorOwner& operator=(const GErrorOwner&) = delete;
  ~GErrorOwner() {
    if (error_) g_error_free(error_);
  }
  GError** out() { return &error_; }
  explicit operator bool() const { return error_ != nullptr; }
  const char* message() const { return error_ && error_->message ? error_->message : ""; }
  bool matches(GQuark domain, int code) const { return g_error_matches(error_, domain, code); }

 private:
  GError* error_ = nullptr;
};

}  // namespace platform
