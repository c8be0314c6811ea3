// The out-parameters through which a failing call says why.
//
// A call that can fail returns false or an absent value; when its caller may
// want to show why, it takes a last parameter "std::string* reason", which
// may be null and is written only on failure, through setReason. A call
// whose failure is handed on as an error object takes "ErrorValue* error"
// instead, written through setError.
#pragma once

#include <string>
#include <utility>

#include "base/error_value.h"

namespace base {

inline void setReason(std::string* reason, std::string text) {
  if (reason) *reason = std::move(text);
}

inline void setError(ErrorValue* error, ErrorValue value) {
  if (error) *error = std::move(value);
}

}  // namespace base
