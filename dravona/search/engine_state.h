// The engine thread's state as the search reads it: what the thread is doing
// and the pondering move and flag. The engine thread (interface/engine.h)
// sets them; the search only looks.
#pragma once

#include <atomic>

#include "base/types.h"

namespace dravona {

enum : i32 { ENGINE_IDLE = 0, ENGINE_THINKING = 1, ENGINE_PONDERING = 2, ENGINE_MOVING = 3 };

extern std::atomic<i32> ENGINE_STATE;
extern std::atomic<u32> Ponder_move;
extern std::atomic<i32> Ponder_flag;

}  // namespace dravona
