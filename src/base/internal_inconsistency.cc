/*
 * Reports a programming error on standard error, then aborts, so control never returns to the
 * caller.
 */
#include "base/internal_inconsistency.h"

#include <cstdlib>
#include <string>

#include "base/console.h"

void internalInconsistency(std::string_view sourceFile, std::string_view description) {
  PrintfErr("*** Internal inconsistency in %@: %@\n", std::string(sourceFile),
            std::string(description));
  std::abort();
}
