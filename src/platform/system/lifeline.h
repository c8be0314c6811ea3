// A guard for callbacks that may outlive their owner: the owner holds a
// Lifeline, and every callback it hands out (to the browser connection, a
// timer, a deferred call) is wrapped with guard(), so it does nothing once the
// owner is gone. Neither copyable nor movable: callbacks capture the owner.
#pragma once

#include <memory>
#include <utility>

namespace platform {

class Lifeline {
 public:
  Lifeline() = default;
  Lifeline(const Lifeline&) = delete;
  Lifeline& operator=(const Lifeline&) = delete;

  // fn wrapped so that it runs only while this lifeline exists.
  template <typename Fn>
  auto guard(Fn fn) const {
    return [alive = std::weak_ptr<char>(token_), fn = std::move(fn)](auto&&... args) mutable {
      if (!alive.expired()) fn(std::forward<decltype(args)>(args)...);
    };
  }

  // Tells later whether this lifeline (as it is now) still exists, for a
  // callback that must answer even when its owner has gone.
  class Watch {
   public:
    bool alive() const { return !token_.expired(); }

   private:
    friend class Lifeline;
    explicit Watch(std::weak_ptr<char> token) : token_(std::move(token)) {}
    std::weak_ptr<char> token_;
  };
  Watch watch() const { return Watch(token_); }

  // Cuts every callback handed out so far; later ones work again.
  void renew() { token_ = std::make_shared<char>(); }

 private:
  std::shared_ptr<char> token_ = std::make_shared<char>();
};

}  // namespace platform
