#include "eval/passers.h"

namespace dravona {

i32 pawn_passed_wscore_stat(position_record*) { return 0; }
bool ready_to_advance(position_record*, u32, u32, u32) { return true; }
i32 adjust_exceptions_w(position_record*, i32 w) { return w; }
int unstoppable_search(race_state) { return -1; }
int pair_unstoppable(u32, u32, const race_state&, u64, u64, u64) { return 0; }
bool runaway_pawn(const position_record*, u32, i32* moves) {
    *moves = 8;
    return false;
}
bool outtaquadrant(u32, u32, u32, u32, i32* moves) {
    *moves = 8;
    return false;
}
bool outofreach(const position_record*, u32, u32) { return false; }
i32 BP_distance_to_corner(u32, u32, u32) { return 0; }

}  // namespace dravona
