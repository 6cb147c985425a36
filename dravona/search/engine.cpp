/*
 * Gives the engine-thread interface bodies that do nothing. think empties the line and returns a
 * zero score. The engine reports itself off, and only is_pondering reads real state, from
 * ENGINE_STATE. Every stop, switch and lock call returns at once.
 */
#include "search/engine.h"

namespace dravona {

std::atomic<i32> ENGINE_STATE{ENGINE_IDLE};
std::atomic<u32> Ponder_move{0};
std::atomic<i32> Ponder_flag{0};

}  // namespace dravona

namespace dravona {

// Least bodies until the engine thread exists: nothing runs, nothing stops.
i32 think(position_record*, score_sheet*, search_param*, variation* line, id_result* result, i32, i32) {
    line->n = 0;
    *result = {0, -1, 0};
    return 0;
}
mythread_t engine_thrd(position_record*, score_sheet*, search_param*) { return mythread_t{}; }
int engine_is_off() { return 1; }
int is_pondering() { return ENGINE_STATE.load() == ENGINE_PONDERING; }
void stop_engine() {}
void enough_thinking() {}
void stop_pondering() {}
int ponder_hit_switch() { return 1; }
void ponder_miss_switch() {}
// The only state any of these bodies changes: TIMER_RANG goes back to zero.
void reset_alarms() { TIMER_RANG.store(0); }
void stop_ponder_key_init() {}
void block_bestmove_key_init() {}
void think_exit_sem_init() {}
void stop_ponder_key_lock() {}
void stop_ponder_key_unlock() {}
void block_bestmove_key_lock() {}
void block_bestmove_key_unlock() {}
const char* announce_msg(position_record*) { return nullptr; }

}  // namespace dravona
