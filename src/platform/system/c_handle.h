// Owner of one C object that a library function frees: freed on destruction
// or reset, move-only. Free is a function object type, so that the owner is
// no larger than the pointer:
//   struct FreeDoc { void operator()(xmlDoc* d) const { xmlFreeDoc(d); } };
//   CHandle<xmlDoc, FreeDoc> doc(htmlReadMemory(...));
#pragma once

#include <utility>

namespace platform {

template <typename T, typename Free>
class CHandle {
 public:
  CHandle() = default;
  explicit CHandle(T* object) : object_(object) {}  // takes it over
  CHandle(CHandle&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  CHandle& operator=(CHandle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.object_, nullptr));
    return *this;
  }
  CHandle(const CHandle&) = delete;
  CHandle& operator=(const CHandle&) = delete;
  ~CHandle() { reset(); }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // Frees the object held and takes object over.
  void reset(T* object = nullptr) {
    if (object_) Free{}(object_);
    object_ = object;
  }
  // For a C function that returns an object through a pointer argument.
  T** out() {
    reset();
    return &object_;
  }

 private:
  T* object_ = nullptr;
};

}  // namespace platform
