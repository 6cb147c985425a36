#include "movegen.h"

namespace tavrel {

int generate_moves(const position&, move*) { return 0; }

}  // namespace tavrel
