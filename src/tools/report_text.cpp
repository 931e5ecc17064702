/*
 * Formats a number with a chosen count of decimals, cut at 63 characters.
 */
#include "tools/report_text.h"

#include <cstdio>

namespace qm {

std::string fixed(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

}  // namespace qm
