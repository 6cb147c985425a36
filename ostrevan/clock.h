// Wall-clock milliseconds since 1970.
#pragma once

#include "types.h"

namespace ostrevan {

u64 now_ms();

}  // namespace ostrevan
