// The game record: the plies played with their keys, scores and saved state,
// repetition bookkeeping, the GUI lags, and the game's result texts.
#pragma once

#include <cstdio>

#include "board/position.h"

namespace dravona {

constexpr i32 SHEET_PLIES = 1000;
constexpr i32 SHEET_LAGS = 1000;
constexpr i32 SHEET_REPS = 100;
// The plies played past the record's end are kept in a ring of the latest
// ones, with what a take-back needs; a game would have to run past twice the
// record's length before the oldest of them are lost.
constexpr i32 SHEET_TAIL = 1000;
constexpr std::size_t SHEET_TEXT = 80;

// A ply past the record's end: its key before the move, the move and the
// state to take it back with.
struct sheet_tail_ply {
    u64 key;
    u32 move;
    undo_entry saved;
};

struct score_sheet {
    i32 plies;
    i32 start_offset;
    u64 key[SHEET_PLIES];
    u32 move[SHEET_PLIES];
    i32 score[SHEET_PLIES];
    i32 depth[SHEET_PLIES];
    u32 last_failing[SHEET_PLIES];
    u32 book[SHEET_PLIES];
    undo_entry saved[SHEET_PLIES];
    i32 lag[SHEET_LAGS];
    i32 lag_count;
    i32 end_of_book;
    i32 repeated_count;
    i32 repeated_next;
    u64 repeated[SHEET_REPS];
    char result[SHEET_TEXT];
    char result_msg[SHEET_TEXT];
    char start_fen[SHEET_TEXT];
    u32 low_nps;
    i32 unrecorded;   // plies played past the record's end
    i32 tail_held;    // how many of the latest of them the ring still holds
    sheet_tail_ply tail[SHEET_TAIL];   // ply 1000 + u at u % SHEET_TAIL
};

// The result of one search as the record keeps it.
struct id_result {
    i32 score;
    i32 plies_completed;
    i32 last_failing;
};

void sheet_system_init();
void sheet_system_done();
void Enterlock();
void Leavelock();

void sheet_clear(score_sheet* s, const char* fen);
void sheet_clear_keeplags(score_sheet* s, const char* fen);
void sheet_lags_clear(score_sheet* s);
void sheet_lag_add(score_sheet* s, i32 lag_ms);
int sheet_lag_listempty(const score_sheet* s);
int sheet_addmove(score_sheet* s, u64 key, u32 move, i32 score, i32 depth, u32 last_failing, u32 book,
                  const undo_entry* saved);
int sheet_retract(score_sheet* s, undo_entry* saved, u64* key, u32* move);
// How many plies can be taken back, one after the other.
i32 sheet_retractable(const score_sheet* s);
void sheet_recalc_endbook(score_sheet* s);
i32 sheet_pliesplayed(const score_sheet* s);
int sheet_outofbook(const score_sheet* s, i32 n);
i32 sheet_getprevscore(const score_sheet* s, i32 n);
u32 sheet_getprevfail(const score_sheet* s, i32 n);
int sheet_happenedbefore(const score_sheet* s, u64 key);
void sheet_add_rep(score_sheet* s, u64 key);
int sheet_findrep(const score_sheet* s, u64 key);
void sheet_rebuild_rep(score_sheet* s, u64 current_key);
void sheet_print_reps(const score_sheet* s, std::FILE* out);
void sheet_mirror(const score_sheet* src, score_sheet* dst);
void sheet_set_result_str(score_sheet* s, const char* text);
void sheet_set_result_msg(score_sheet* s, const char* text);
int sheet_bad_booktransition(const score_sheet* s, i32 side, i32 n, i32 threshold);
void sheet_print_game(std::FILE* out, const score_sheet* s, const char* white, const char* black);
void match_report(const score_sheet* s, const char* opponent, i32 side, const char* result,
                  const char* message);
// The CSV line of the match report (also what match_report appends).
std::size_t match_report_line(char* buffer, std::size_t size, const score_sheet* s, const char* opponent,
                              i32 side, const char* result, const char* message);

int playthemove(position_record* pos, score_sheet* s, u32 move, id_result result, u32 book);
int play_pgnmove(position_record* pos, score_sheet* s, u32 move, i32 score, i32 depth, u32 last_failing);
int takebackthemove(position_record* pos, score_sheet* s);

}  // namespace dravona
