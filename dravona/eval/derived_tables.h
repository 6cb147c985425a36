// Tables the evaluation terms read, computed from the parameters whenever
// they change (post_loading_init), and two parameter-free tables built once.
#pragma once

#include "board/types.h"

namespace dravona {

void post_loading_init();
void center_tropic_init();
void h1a8_tropic_init();

}  // namespace dravona
