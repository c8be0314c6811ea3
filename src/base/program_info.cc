/*
 * Formats the version text and defines programInvocation, empty until assigned.
 */
#include "base/program_info.h"

#include "base/format.h"

std::string programInvocation;

std::string versionNumberStr() {
  return formatString("%d.%d.%d", {VERSION_MAJOR, VERSION_MINOR, VERSION_BUILD});
}
