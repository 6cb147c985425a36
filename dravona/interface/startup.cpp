#include "interface/startup.h"

#include "board/geometry.h"
#include "board/sysport.h"
#include "board/zobrist.h"
#include "eval/material.h"
#include "search/counters.h"

namespace dravona {

position_record main_pos;
position_record pondering_pos[2];
int DRAVONA_INITIALIZED = 0;

void dravona_initialization() {
    if (DRAVONA_INITIALIZED) return;
    hash_rnd_init();
    sq_noblockers_init();
    reach_init();
    rand_table_init();
    attack_maps_init();
    material_values_init();
    stepfromdiff_build();
    material_sig_init();
    position_init(&main_pos, 0);
    position_init(&pondering_pos[0], 0);
    position_init(&pondering_pos[1], 1);
    global_counters_reset_all();
    DRAVONA_INITIALIZED = 1;
}

void dravona_done() {
    if (!DRAVONA_INITIALIZED) return;
    position_done(&main_pos);
    position_done(&pondering_pos[0]);
    position_done(&pondering_pos[1]);
    DRAVONA_INITIALIZED = 0;
}

}  // namespace dravona
