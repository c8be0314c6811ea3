/*
 * Builds a message in one walk over the format, where each conversion takes the next argument and
 * has it render itself. Inserted text passes through printableText(), while the format's own
 * characters are copied as they stand.
 */
#include "base/format.h"

#include <cstdio>
#include <vector>

#include "base/printable_text.h"

std::string FormatArg::render(char c) const {
  if (c == 'd' || c == 'i') {
    // %d takes a signed 32-bit value, like the platform formatter.
    if (kind_ == Kind::Integer) return std::to_string(static_cast<int32_t>(integer_));
    // A text or an absent argument has no number to show.
    return "0";
  }
  switch (kind_) {
    case Kind::Text:
      return base::printableText(text_, keepLines_);
    case Kind::Absent:
      return "(null)";
    case Kind::Integer:
      return std::to_string(integer_);
  }
  return {};
}

namespace base {

std::string secondsText(double seconds) {
  char number[32];
  // Whole values print without decimals: 20 gives "20 seconds", while 1.5 takes the other branch.
  if (seconds == static_cast<double>(static_cast<long long>(seconds)))
    std::snprintf(number, sizeof number, "%lld", static_cast<long long>(seconds));
  else
    std::snprintf(number, sizeof number, "%.3g", seconds);
  return std::string(number) + (seconds == 1 ? " second" : " seconds");
}

}  // namespace base

std::string formatString(std::string_view format, std::initializer_list<FormatArg> args) {
  std::string out;
  out.reserve(format.size() + 16 * args.size());
  auto next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    // A percent sign that ends the format has no conversion character after it and is kept.
    if (c != '%' || i + 1 == format.size()) {
      out += c;
      continue;
    }
    char conversion = format[++i];
    switch (conversion) {
      case '%':
        out += '%';
        break;
      case '@':
      case 's':
      case 'd':
      case 'i':
        // The character need not match the argument's kind: "%s" with an integer prints the
        // integer. Arguments left over are ignored.
        if (next != args.end()) out += (next++)->render(conversion);
        break;
      default:  // not a conversion the tool uses: keep it as written
        out += '%';
        out += conversion;
    }
  }
  return out;
}
