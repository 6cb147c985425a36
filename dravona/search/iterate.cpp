#include "search/iterate.h"

namespace dravona {

std::atomic<i32> TIMER_ALLOW_CHECK{0};
i32 TB_hit_at_root = 0;
i32 TB_pouncing_state = 0;
std::atomic<i32> CPU_USAGE{1};
u64 Previous_position = 0;
u32 Previous_aging_id = 0;

id_result iterative_deepening(position_record*, score_sheet*, variation* pv_out, search_effort* out, i32,
                              search_param) {
    pv_out->n = 0;
    *out = {0, 0.0};
    return {-32161, 0, 1};
}

i32 adjust_delta(i32 delta) { return delta; }
i32 adjust_beta(i32, i32 beta, i32) { return beta; }
int move_allowed(u32, const root_list*) { return 1; }

}  // namespace dravona
