#include "think.h"

namespace tavrel {

int think(position&, int, const char*, double) { return 0; }

}  // namespace tavrel
