#include "host/test/TestServerTimeManager.h"

#include <cmath>

namespace host {

// Whole milliseconds, rounded so that sums of frame times such as 0.1 + 0.2 do not fall one short.
double TestServerTimeManager::elapsed() const { return std::round(host_.time() * 1000); }

double TestServerTimeManager::doGetServerTime() { return std::floor(now()); }

}  // namespace host
