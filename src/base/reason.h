// The out-parameter through which a failing call says why.
//
// A call that can fail returns false or an absent value; when its caller may
// want to show why, it takes a last parameter "std::string* reason", which
// may be null and is written only on failure, through setReason.
#pragma once

#include <string>
#include <utility>

namespace base {

inline void setReason(std::string* reason, std::string text) {
  if (reason) *reason = std::move(text);
}

}  // namespace base
