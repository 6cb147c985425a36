// Building tablebases by retrograde analysis: every missing endgame of up to
// n men, in table order, written as an uncompressed file into the main path.
#pragma once

#include <atomic>

#include "board/types.h"

namespace dravona {

extern std::atomic<i32> static_TB_cpu_usage;   // worker threads per round

bool tb_set_build(int n);
bool egtb_build(i32 id);
bool egtb_save(i32 id);
bool egtb_present(i32 id);

// Value rules of the rounds (exposed for their tests).
bool cannotimprove(u32 side, u32 v, u32 round);
u32 bettercontent(u32 side, u32 a, u32 b);
bool worthreplacing(u32 side, u32 best, u32 old, u32* out);

}  // namespace dravona
