// Iterative deepening: the search of one root position within its limits.
#pragma once

#include <atomic>

#include "board/position.h"
#include "eval/tb_hooks.h"
#include "search/root_list.h"
#include "search/score_sheet.h"
#include "search/time_control.h"
#include "search/variation.h"

namespace dravona {

// What a search took: nodes and elapsed seconds.
struct search_effort {
    u64 nodes;
    double seconds;
};

extern std::atomic<i32> TIMER_ALLOW_CHECK;
extern i32 TB_hit_at_root;
extern std::atomic<i32> CPU_USAGE;
extern u64 Previous_position;
extern u32 Previous_aging_id;

id_result iterative_deepening(position_record* pos, score_sheet* sheet, variation* pv_out,
                              search_effort* out, i32 negate_score, search_param limits);

i32 adjust_delta(i32 delta);
i32 adjust_beta(i32 score, i32 beta, i32 delta);
int move_allowed(u32 move, const root_list* list);

}  // namespace dravona
