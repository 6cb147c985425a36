#include "search/score_sheet.h"

#include <cstring>

namespace dravona {

// Least bodies until the game record is built.
void sheet_system_init() {}
void sheet_system_done() {}
void Enterlock() {}
void Leavelock() {}
void sheet_clear(score_sheet* s, const char* fen) { sheet_clear_keeplags(s, fen); s->lag_count = 0; }
void sheet_clear_keeplags(score_sheet* s, const char*) {
    s->plies = 0;
    s->start_offset = 0;
    s->end_of_book = 0;
    s->repeated_count = s->repeated_next = 0;
    std::strcpy(s->result, "*");
    s->result_msg[0] = 0;
    s->low_nps = 0;
}
void sheet_lags_clear(score_sheet* s) { s->lag_count = 0; }
void sheet_lag_add(score_sheet*, i32) {}
int sheet_lag_listempty(const score_sheet* s) { return s->lag_count == 0; }
int sheet_addmove(score_sheet*, u64, u32, i32, i32, u32, u32, const undo_entry*) { return 0; }
int sheet_retract(score_sheet*, undo_entry*, u64*, u32* move) { *move = 0; return 0; }
void sheet_recalc_endbook(score_sheet*) {}
i32 sheet_pliesplayed(const score_sheet* s) { return s->plies + s->start_offset; }
int sheet_outofbook(const score_sheet*, i32) { return 1; }
i32 sheet_getprevscore(const score_sheet*, i32) { return 0; }
u32 sheet_getprevfail(const score_sheet*, i32) { return 0; }
int sheet_happenedbefore(const score_sheet*, u64) { return 0; }
void sheet_add_rep(score_sheet*, u64) {}
int sheet_findrep(const score_sheet*, u64) { return 0; }
void sheet_rebuild_rep(score_sheet*, u64) {}
void sheet_print_reps(const score_sheet*, std::FILE*) {}
void sheet_mirror(const score_sheet* src, score_sheet* dst) { std::memcpy(dst, src, sizeof *dst); }
void sheet_set_result_str(score_sheet*, const char*) {}
void sheet_set_result_msg(score_sheet*, const char*) {}
int sheet_bad_booktransition(const score_sheet*, i32, i32, i32) { return 0; }
void sheet_print_game(std::FILE*, const score_sheet*, const char*, const char*) {}
void match_report(const score_sheet*, const char*, i32, const char*, const char*) {}
std::size_t match_report_line(char* buffer, std::size_t size, const score_sheet*, const char*, i32, const char*,
                              const char*) {
    if (size) buffer[0] = 0;
    return 0;
}
int playthemove(position_record*, score_sheet*, u32, id_result, u32) { return 0; }
int play_pgnmove(position_record*, score_sheet*, u32, i32, i32, u32) { return 0; }
int takebackthemove(position_record*, score_sheet*) { return 0; }

}  // namespace dravona
