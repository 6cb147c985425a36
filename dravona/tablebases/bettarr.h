// Comparison of two settled results for the generator's value rules.
#pragma once

#include "base/types.h"

namespace dravona {

enum : u8 { BETTER_FIRST = 0, BETTER_SECOND = 1, BETTER_SMALLER = 2, BETTER_LARGER = 3 };

// [side to move][code of a][code of b]; codes 4-7 never reach it.
extern u8 bettarr[2][8][8];
void init_bettarr();

}  // namespace dravona
