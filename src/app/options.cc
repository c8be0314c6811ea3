/*
 * Reads the command line into run options. The last argument is taken as the path, while the loop
 * matches each argument against the known switches; of opposite switches such as -js and +js the
 * later one wins. The delay goes through a number reader of its own that does not depend on the
 * locale.
 */
#include "app/options.h"

#include <glib.h>
#include <cctype>
#include <cmath>
#include <cstdint>

#include "base/path.h"

namespace app {

namespace {

// The decimal number at the start of the text, with "." as the separator
// whatever the locale: optional white space, sign, digits, fraction, exponent.
double leadingDecimalNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  }
  // Text such as "-", "." or "inf" has no digits and counts as 0, while ".5" and "5." are both
  // numbers.
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t e = i + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    // An exponent is taken only with at least one digit, so "5e+" reads as 5.
    if (e < text.size() && std::isdigit(static_cast<unsigned char>(text[e]))) {
      while (e < text.size() && std::isdigit(static_cast<unsigned char>(text[e]))) ++e;
      i = e;
    }
  }
  // The copy holds only sign, digits, "." and exponent, which strtod reads the
  // same in the C locale the tool runs in.
  return g_ascii_strtod(text.substr(start, i - start).c_str(), nullptr);
}

}  // namespace

double delaySecondsFromText(const std::string& text) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return 0;
  // The fraction is cut and the sign dropped: "-2.7" gives 2. A size beyond INT32_MAX, such as
  // "1e10", gives 0 rather than the largest delay.
  double whole = std::trunc(leadingDecimalNumber(text));
  if (std::isnan(whole) || std::fabs(whole) > INT32_MAX) return 0;
  return std::fabs(whole);
}

RunOptions scanArguments(const std::vector<std::string>& arguments) {
  RunOptions options;
  if (arguments.empty()) return options;
  options.path = base::standardizePath(arguments.back());
  options.firstArgumentIsUpdate = arguments.front() == "-u";
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "-f")
      options.force = true;
    else if (a == "-v")
      options.verbose = true;
    else if (a == "-w")
      options.listAgents = true;
    else if (a == "-a")
      options.addAgent = true;
    else if (a == "-ni")
      options.noFavicon = true;
    else if (a == "-js")
      options.javaScript = false;
    else if (a == "+js")
      options.javaScript = true;
    else if (a == "-j")
      options.java = false;
    else if (a == "+j")
      options.java = true;
    else if (a == "-p")
      options.plugIns = false;
    else if (a == "+p")
      options.plugIns = true;
    else if (a == "-d" && i + 1 < arguments.size())
      options.delaySec = delaySecondsFromText(arguments[i + 1]);
  }
  return options;
}

}  // namespace app
