// The shared web-rendering settings record given to every web view of a run.
// Java and plug-ins do not exist in the browser engine used on Linux: those
// settings are kept and have no effect.
#pragma once

#include <string>

namespace platform {

class WebPreferences {
 public:
  explicit WebPreferences(std::string identifier) : identifier_(std::move(identifier)) {}

  const std::string& identifier() const { return identifier_; }
  void setAllowsAnimatedImages(bool on) { allowsAnimatedImages_ = on; }
  void setPrivateBrowsingEnabled(bool on) { privateBrowsingEnabled_ = on; }
  void setJavaEnabled(bool on) { javaEnabled_ = on; }
  void setJavaScriptEnabled(bool on) { javaScriptEnabled_ = on; }
  void setPlugInsEnabled(bool on) { plugInsEnabled_ = on; }
  bool allowsAnimatedImages() const { return allowsAnimatedImages_; }
  bool privateBrowsingEnabled() const { return privateBrowsingEnabled_; }
  bool javaEnabled() const { return javaEnabled_; }
  bool javaScriptEnabled() const { return javaScriptEnabled_; }
  bool plugInsEnabled() const { return plugInsEnabled_; }

 private:
  std::string identifier_;
  bool allowsAnimatedImages_ = true;
  bool privateBrowsingEnabled_ = false;
  bool javaEnabled_ = false;
  bool javaScriptEnabled_ = true;
  bool plugInsEnabled_ = false;
};

}  // namespace platform
