/*
 * Defines the engine state, which starts idle, and the ponder move and flag, which start at zero.
 */
#include "search/engine_state.h"

namespace dravona {

std::atomic<i32> ENGINE_STATE{ENGINE_IDLE};
std::atomic<u32> Ponder_move{0};
std::atomic<i32> Ponder_flag{0};

}  // namespace dravona
