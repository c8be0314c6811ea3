// Owner of one GObject reference: unreferenced on destruction, move-only.
#pragma once

#include <glib-object.h>
#include <utility>

namespace platform {

template <typename T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  // Adds no reference of its own, so a borrowed object needs a g_object_ref before it is passed
  // in.
  explicit GObjectPtr(T* object) : object_(object) {}  // takes over the reference
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& other) noexcept {
    // Without this check, moving an object onto itself would release its reference and leave it
    // empty.
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  ~GObjectPtr() { reset(); }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  void reset() {
    if (object_) g_object_unref(object_);
    object_ = nullptr;
  }

 private:
  T* object_ = nullptr;
};

// Owner of a GError: freed on destruction.
class GErrorOwner {
 public:
  GErrorOwner() = default;
  GErrorOwner(const GErrorOwner&) = delete;
  GErrorOwner& operator=(const GErrorOwner&) = delete;
  ~GErrorOwner() {
    if (error_) g_error_free(error_);
  }
  // GLib expects the pointer to be null when a call starts, and nothing here frees an earlier
  // error, so use a fresh owner after a failure.
  GError** out() { return &error_; }
  explicit operator bool() const { return error_ != nullptr; }
  const char* message() const { return error_ && error_->message ? error_->message : ""; }
  // Also fine without an error: g_error_matches answers false for null.
  bool matches(GQuark domain, int code) const { return g_error_matches(error_, domain, code); }

 private:
  GError* error_ = nullptr;
};

}  // namespace platform
