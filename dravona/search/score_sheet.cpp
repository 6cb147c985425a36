/*
 * Keeps the game record: for each ply the position key, move, score, depth, fail flag, book flag
 * and undo entry, plus a ring of the latest plies once the fixed record is full. playthemove and
 * play_pgnmove add plies through game_move, which records a ply before making the move.
 * takebackthemove can therefore restore the stored key and undo entry that sheet_retract returns.
 * The repetition list is updated on each move and rebuilt after a take-back. Functions reading or
 * changing the ply counts take Sheet_lock, which does nothing until sheet_system_init has run.
 */
#include "search/score_sheet.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "board/attacks.h"
#include "board/makemove.h"
#include "base/sysport.h"
#include "board/zobrist.h"
#include "eval/evaluation.h"
#include "eval/material.h"
#include "base/log.h"
#include "board/move_text.h"
#include "board/notation.h"
#include "base/settings.h"
#include "search/transposition.h"

namespace dravona {

namespace {

// Sheet_mutex_initialized makes init and done run only once each, and lets Enterlock and Leavelock
// skip the mutex before init.
mythread_mutex_t Sheet_lock;
int Sheet_mutex_initialized = 0;

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A null source becomes the empty string; mystrncpy bounds the copy by SHEET_TEXT.
void copy_text(char* dst, const char* src) { mystrncpy(dst, src ? src : "", SHEET_TEXT); }

// Writes text as the inside of a quoted field: CSV doubles a quote, PGN
// escapes quotes and backslashes; control characters become blanks.
std::size_t quote_into(char* out, std::size_t room, const char* text, bool csv) {
    std::size_t n = 0;
    // n + 2 < room leaves space for an escaped pair plus the terminator: with room 8 the loop
    // stops with n at most 7, so the 0 lands at index 7 or below. Longer text is cut short.
    for (const char* p = text ? text : ""; *p && n + 2 < room; ++p) {
        char c = *p;
        if (static_cast<unsigned char>(c) < 32) c = ' ';
        if (c == '"') out[n++] = csv ? '"' : '\\';
        else if (c == '\\' && !csv) out[n++] = '\\';
        out[n++] = c;
    }
    out[n] = 0;
    return n;
}

// The start position of a record's FEN into a scratch record.
bool load_start(position_record* pos, const score_sheet* s) {
    position_clear(pos);
    int error = 0;
    if (!position_load_FEN(s->start_fen, pos, &error)) return false;
    build_allinfo(pos);
    position_setcheckinfo(pos);
    return true;
}

// The record's plies with the given move.
void game_move(position_record* pos, score_sheet* s, u32 move, i32 score, i32 depth, u32 last_failing, u32 book) {
    // The ply is stored before makemove_full, so it holds the key and undo entry of the position
    // before the move, which a take-back restores.
    sheet_addmove(s, pos->key, move, score, depth, last_failing, book, &pos->undo[0]);
    makemove_full(pos, move);
    position_hist_flatten(pos);
    current_undo(*pos).in_check = 0;
    build_allinfo(pos);
    position_setcheckinfo(pos);
    pos->material_sig = create_material_signature(*pos);
}

void learn_step(position_record* pos, score_sheet* s, u32 move, id_result r) {
    // Learning runs only when enabled, after more than two plies, and while fewer than 20 plies
    // have been recorded since the last book move.
    if (!Learn || sheet_pliesplayed(s) <= 2 || sheet_outofbook(s, 20)) return;
    // The score recorded two plies back belongs to this side's previous move.
    const i32 prev = sheet_getprevscore(s, 2);
    const i32 diff = r.score - prev;
    // A store needs a drop of more than a quarter of PAWN_VALUE, a completed depth of 1 to 63, and
    // last_failing equal to 1.
    if (!(diff < -(PAWN_VALUE / 4) && r.plies_completed >= 1 && r.plies_completed <= 63 && r.last_failing == 1))
        return;
    lrn_store(pos, r.score, r.plies_completed, move);
    // Each learned position is appended as an EPD line with depth, the move in coordinate form and
    // its ce score.
    if (std::FILE* f = std::fopen(Learn_filename, "a")) {
        char epd[128], mv[16];
        std::fprintf(f, "%s acd %d ; bm %s ; ce %d;\n", position_export_EPD(pos, epd), r.plies_completed,
                     move_strcoor(mv, move), ev2ce(r.score));
        std::fclose(f);
    }
    if (log_active())
        std::fprintf(stdlog, "====> Learning activated\nprevious eval: %.2f\ncurrent  eval: %.2f\ndifference   : %.2f\n\n",
                     prev / 256.0, r.score / 256.0, diff / 256.0);
}

}  // namespace

void sheet_system_init() {
    if (Sheet_mutex_initialized) return;
    mythread_mutex_init(&Sheet_lock);
    Sheet_mutex_initialized = 1;
}

void sheet_system_done() {
    if (!Sheet_mutex_initialized) return;
    mythread_mutex_destroy(&Sheet_lock);
    Sheet_mutex_initialized = 0;
}

void Enterlock() {
    if (Sheet_mutex_initialized) mythread_mutex_lock(&Sheet_lock);
}

void Leavelock() {
    if (Sheet_mutex_initialized) mythread_mutex_unlock(&Sheet_lock);
}

void sheet_clear_keeplags(score_sheet* s, const char* fen) {
    copy_text(s->start_fen, fen ? fen : START_FEN);
    const char* blank = std::strchr(s->start_fen, ' ');
    while (blank && *blank == ' ') ++blank;
    // start_offset is 0 when the FEN's side field is 'w' and 1 otherwise, so move numbers come out
    // right for a game that starts with black to move. Extra blanks before the field are skipped.
    s->start_offset = (blank && *blank == 'w') ? 0 : 1;
    s->plies = 0;
    s->unrecorded = 0;
    s->tail_held = 0;
    s->end_of_book = 0;
    // Lags are left alone here; sheet_clear clears them as well.
    std::memset(s->move, 0, sizeof s->move);
    s->repeated_count = s->repeated_next = 0;
    copy_text(s->result, "*");
    s->result_msg[0] = 0;
    s->low_nps = 0;
}

void sheet_clear(score_sheet* s, const char* fen) {
    sheet_clear_keeplags(s, fen);
    sheet_lags_clear(s);
}

void sheet_lags_clear(score_sheet* s) { s->lag_count = 0; }

void sheet_lag_add(score_sheet* s, i32 lag_ms) {
    // A full list keeps the latest lags, which are the ones that count.
    if (s->lag_count >= SHEET_LAGS) {
        // Example: with the list full, entries 1.. shift down one place, the oldest lag is lost,
        // and the new lag goes last.
        std::memmove(s->lag, s->lag + 1, sizeof(i32) * (SHEET_LAGS - 1));
        s->lag_count = SHEET_LAGS - 1;
    }
    s->lag[s->lag_count++] = lag_ms;
}

int sheet_lag_listempty(const score_sheet* s) { return s->lag_count == 0; }

int sheet_addmove(score_sheet* s, u64 key, u32 move, i32 score, i32 depth, u32 last_failing, u32 book,
                  const undo_entry* saved) {
    Enterlock();
    const i32 i = s->plies;
    // The return value tells the caller whether the ply went into the indexed record or only into
    // the ring.
    const int fits = i < SHEET_PLIES;
    if (fits) {
        s->key[i] = key;
        s->move[i] = move;
        s->score[i] = score;
        s->depth[i] = depth;
        s->last_failing[i] = last_failing;
        s->book[i] = book;
        s->saved[i] = *saved;
        s->plies = i + 1;
        // A book move moves end_of_book up to the new ply count.
        if (book) s->end_of_book = s->plies;
    } else {
        // The game goes on past the record: keep what repetitions and
        // take-backs need.
        s->tail[s->unrecorded % SHEET_TAIL] = {key, move, *saved};
        // The ring slot is unrecorded modulo SHEET_TAIL, so once the ring is full the oldest plies
        // are overwritten; tail_held is capped at SHEET_TAIL.
        s->unrecorded += 1;
        s->tail_held = std::min(s->tail_held + 1, SHEET_TAIL);
    }
    Leavelock();
    return fits;
}

int sheet_retract(score_sheet* s, undo_entry* saved, u64* key, u32* move) {
    Enterlock();
    // Plies in the ring come off first, newest first.
    if (s->unrecorded > 0 && s->tail_held > 0) {
        const sheet_tail_ply& t = s->tail[--s->unrecorded % SHEET_TAIL];
        s->tail_held -= 1;
        *saved = t.saved;
        *key = t.key;
        *move = t.move;
        Leavelock();
        return 1;
    }
    // A ply the ring no longer holds cannot be taken back, nor any before it.
    if (s->plies <= 0 || s->unrecorded > 0) {
        Leavelock();
        *move = 0;
        return 0;
    }
    const i32 i = --s->plies;
    *saved = s->saved[i];
    *key = s->key[i];
    *move = s->move[i];
    // The move slot is zeroed, and end_of_book is recomputed because the removed ply may have been
    // the last book move.
    s->move[i] = 0;
    sheet_recalc_endbook(s);
    Leavelock();
    return 1;
}

i32 sheet_retractable(const score_sheet* s) {
    Enterlock();
    // Example: 5 unrecorded plies all held give 5 plus plies; 40 unrecorded with 32 held give 32,
    // since the record lies behind plies that are lost.
    const i32 n = s->tail_held + (s->unrecorded > s->tail_held ? 0 : s->plies);
    Leavelock();
    return n;
}

void sheet_recalc_endbook(score_sheet* s) {
    s->end_of_book = 0;
    for (i32 i = s->plies - 1; i >= 0; --i)
        if (s->book[i]) {
            s->end_of_book = i + 1;
            break;
        }
}

i32 sheet_pliesplayed(const score_sheet* s) {
    Enterlock();
    // Counts the recorded plies, the overflow plies, and one more when black moved first.
    const i32 n = s->plies + s->unrecorded + s->start_offset;
    Leavelock();
    return n;
}

int sheet_outofbook(const score_sheet* s, i32 n) {
    Enterlock();
    // True once n or more recorded plies lie past the last book move.
    const int out = s->plies >= s->end_of_book + n;
    Leavelock();
    return out;
}

i32 sheet_getprevscore(const score_sheet* s, i32 n) {
    // Reads the entry n plies back from the record's end without taking the lock; outside the
    // record the result is 0.
    const i32 i = s->plies - n;
    return (n >= 0 && i >= 0 && i < SHEET_PLIES) ? s->score[i] : 0;
}

u32 sheet_getprevfail(const score_sheet* s, i32 n) {
    const i32 i = s->plies - n;
    return (n >= 0 && i >= 0 && i < SHEET_PLIES) ? s->last_failing[i] : 0;
}

int sheet_happenedbefore(const score_sheet* s, u64 key) {
    for (i32 i = 0; i < s->plies; ++i)
        if (s->key[i] == key) return 1;
    // Only ring slots that still hold plies are scanned, oldest first from unrecorded - tail_held.
    for (i32 u = s->unrecorded - s->tail_held; u < s->unrecorded; ++u)
        if (s->tail[u % SHEET_TAIL].key == key) return 1;
    return 0;
}

void sheet_add_rep(score_sheet* s, u64 key) {
    // The list grows until SHEET_REPS keys are held; after that repeated_next names the oldest
    // slot, which the next key overwrites.
    if (s->repeated_count < SHEET_REPS) {
        s->repeated[s->repeated_count++] = key;
        s->repeated_next = s->repeated_count % SHEET_REPS;
        return;
    }
    s->repeated[s->repeated_next] = key;
    s->repeated_next = (s->repeated_next + 1) % SHEET_REPS;
}

int sheet_findrep(const score_sheet* s, u64 key) {
    for (i32 i = 0; i < s->repeated_count; ++i)
        if (s->repeated[i] == key) return 1;
    return 0;
}

void sheet_rebuild_rep(score_sheet* s, u64 current_key) {
    s->repeated_count = s->repeated_next = 0;
    // The keys of the game in order: the record's, then the ring's.
    const i32 first_held = s->unrecorded - s->tail_held;
    const i32 n = s->plies + s->tail_held;
    // An index past plies maps into the ring, counting from its oldest held entry.
    auto key_at = [&](i32 i) { return i < s->plies ? s->key[i] : s->tail[(first_held + i - s->plies) % SHEET_TAIL].key; };
    // Each key equal to an earlier one is added once per later occurrence, so a key seen three
    // times is added twice.
    for (i32 i = 1; i < n; ++i)
        for (i32 j = 0; j < i; ++j)
            if (key_at(i) == key_at(j)) {
                sheet_add_rep(s, key_at(i));
                break;
            }
    // current_key is the position after the take-back; it is added when any held ply already had
    // it.
    if (sheet_happenedbefore(s, current_key)) sheet_add_rep(s, current_key);
}

void sheet_print_reps(const score_sheet* s, std::FILE* out) {
    std::fprintf(out, "Playing move: pos. stored & repeated:\n");
    // Listed newest first, showing the upper 32 bits of each key.
    for (i32 i = s->repeated_count - 1; i >= 0; --i)
        std::fprintf(out, "sig %2d: %lx\n", i, static_cast<unsigned long>(hk_upper32(s->repeated[i])));
    std::fprintf(out, "\n");
}

void sheet_mirror(const score_sheet* src, score_sheet* dst) {
    Enterlock();
    // The whole sheet is copied byte for byte under the lock, so counts and arrays come from one
    // state.
    std::memcpy(static_cast<void*>(dst), src, sizeof *dst);
    Leavelock();
}

void sheet_set_result_str(score_sheet* s, const char* text) { copy_text(s->result, text); }
void sheet_set_result_msg(score_sheet* s, const char* text) { copy_text(s->result_msg, text); }

int sheet_bad_booktransition(const score_sheet* s, i32 side, i32 n, i32 threshold) {
    if (s->plies == 0) return 0;
    if (log_active()) std::fprintf(stdlog, "-- Looking for holes in the opening book --\n\n");
    if (s->end_of_book >= s->plies) return 0;
    int hole = 0;
    // Looks at up to 2n plies after the last book move. side 1 keeps even indices and any other
    // value keeps odd ones.
    for (i32 i = s->end_of_book; i < s->end_of_book + 2 * n && i < s->plies && i < SHEET_PLIES; ++i) {
        if ((side == 1) != (i % 2 == 0)) continue;
        // Plies without a search depth, and book moves, are not judged.
        if (s->depth[i] < 1 || s->book[i]) continue;
        const u32 lf = s->last_failing[i];
        const char* tag = lf == 1 ? " " : lf == 2 ? ">" : lf == 3 ? "<" : "?";
        // A hole is a score below threshold on a ply whose last_failing is 1 or 2.
        const bool is_hole = s->score[i] < threshold && (lf == 1 || lf == 2);
        hole |= is_hole;
        if (log_active())
            std::fprintf(stdlog, "%3d: %s = {score: %s%7.2f depth:%2d}\n\n", i / 2 + 1, is_hole ? "HOLE!" : "is ok",
                         tag, s->score[i] / 256.0, s->depth[i]);
    }
    return hole;
}

void sheet_print_game(std::FILE* out, const score_sheet* s, const char* white, const char* black) {
    if (s->plies == 0) return;
    position_record pos;
    // Moves are replayed from the start FEN on a scratch position and a throwaway sheet, so each
    // SAN is made in the position the move was played from and s stays untouched.
    if (!position_init(&pos, 0)) return;
    auto scratch = std::make_unique<score_sheet>();
    if (!load_start(&pos, s)) {
        position_done(&pos);
        return;
    }
    sheet_clear(scratch.get(), s->start_fen);
    char w[SHEET_TEXT * 2], b[SHEET_TEXT * 2], res[SHEET_TEXT * 2], fen[SHEET_TEXT * 2];
    quote_into(w, sizeof w, white, false);
    quote_into(b, sizeof b, black, false);
    quote_into(res, sizeof res, s->result, false);
    quote_into(fen, sizeof fen, s->start_fen, false);
    std::fprintf(out, "\n{**** PGN Starts here ****}\n\n");
    // Event holds a random number; Site, Date and Round are placeholders.
    std::fprintf(out, "[Event \"%#lx\"]\n", static_cast<unsigned long>(random32_dyn()));
    std::fprintf(out, "[Site \"%s\"]\n[Date \"%s\"]\n[Round \"%s\"]\n", "?", "????.??.??", "?");
    std::fprintf(out, "[White \"%s\"]\n[Black \"%s\"]\n[Result \"%s\"]\n[FEN \"%s\"]\n", w, b, res, fen);
    std::fprintf(out, "\n{\n-----------------------------------------------------\n"
                      "  #:   score depth   WHITE       BLACK   score depth \n"
                      "-----------------------------------------------------\n}\n");
    // A game that starts with black to move opens with "1. ..." so black's first move lands in the
    // right column.
    if (s->start_offset == 1) std::fprintf(out, "%3d. %s", 1, "                  ...   ");
    for (i32 i = 0; i < s->plies && i < SHEET_PLIES; ++i) {
        char san[32], note[40];
        move2SAN(&pos, san, s->move[i]);
        const u32 lf = s->last_failing[i];
        const char* tag = lf == 1 ? " " : lf == 2 ? "H" : lf == 3 ? "L" : "_";
        if (s->book[i]) std::snprintf(note, sizeof note, "{ book move } ");
        else if (s->depth[i] > 0) std::snprintf(note, sizeof note, "{%7.2f%s %2d} ", s->score[i] / 256.0, tag, s->depth[i]);
        else std::snprintf(note, sizeof note, "%14s", "");
        // Plies with an even (i + start_offset) start a numbered line and odd ones end it with a
        // newline. Example: with offset 1, ply 0 is odd and completes the "1. ..." line.
        if ((i + s->start_offset) % 2 == 0) std::fprintf(out, "%3d. %s%7s   ", (i + s->start_offset) / 2 + 1, note, san);
        else std::fprintf(out, "%9s   %s\n", san, note);
        // The replay stops at the first move that cannot be made, so the rest of the record is not
        // printed.
        if (!position_can_make(&pos) || !play_pgnmove(&pos, scratch.get(), s->move[i], 0, -1, 0)) break;
    }
    std::fprintf(out, " %s %s\n", s->result, s->result_msg);
    std::fprintf(out, "\n{**** PGN Finishes here ****}\n\n");
    position_done(&pos);
}

std::size_t match_report_line(char* buffer, std::size_t size, const score_sheet* s, const char* opponent, i32 side,
                              const char* result, const char* message) {
    // A missing or unknown result counts as a draw, half a point.
    double white = 0.5;
    if (result && !std::strcmp(result, "1-0")) white = 1.0;
    else if (result && !std::strcmp(result, "0-1")) white = 0.0;
    // side 2 scores the game from black's side; any other value scores it from white's.
    const double points = side == 2 ? 1.0 - white : white;
    char opp[SHEET_TEXT * 2], msg[SHEET_TEXT * 2];
    quote_into(opp, sizeof opp, opponent, true);
    quote_into(msg, sizeof msg, message, true);
    const int n = std::snprintf(buffer, size, "\"%c\",\"%s\",\"%.1f\",\"%s\",%s\n", side == 2 ? 'B' : 'W', opp, points,
                                msg, s->low_nps ? "\"Low nps\"" : "");
    // snprintf's count is the length the full line needs, which can exceed size when the line was
    // cut; a negative count becomes 0.
    return n < 0 ? 0 : static_cast<std::size_t>(n);
}

void match_report(const score_sheet* s, const char* opponent, i32 side, const char* result, const char* message) {
    char line[512];
    match_report_line(line, sizeof line, s, opponent, side, result, message);
    // The line is appended to report.csv in the working directory; if the file cannot be opened,
    // nothing is written.
    if (std::FILE* f = std::fopen("report.csv", "a")) {
        std::fputs(line, f);
        std::fclose(f);
    }
}

int playthemove(position_record* pos, score_sheet* s, u32 move, id_result result, u32 book) {
    // Learning runs before the move is made, so it stores the position the move was chosen in.
    learn_step(pos, s, move, result);
    game_move(pos, s, move, result.score, result.plies_completed, static_cast<u32>(result.last_failing), book);
    // The key after the move is checked against the stored pre-move keys of every held ply.
    if (sheet_happenedbefore(s, pos->key)) {
        sheet_add_rep(s, pos->key);
        if (log_active()) {
            std::fprintf(stdlog, "**** Repetition found on playthemove()\n");
            position_fdisplay(stdlog, pos);
            std::fprintf(stdlog, "\n");
            sheet_print_reps(s, stdlog);
        }
    }
    return 1;
}

int play_pgnmove(position_record* pos, score_sheet* s, u32 move, i32 score, i32 depth, u32 last_failing) {
    game_move(pos, s, move, score, depth, last_failing, 0);
    if (sheet_happenedbefore(s, pos->key)) sheet_add_rep(s, pos->key);
    return 1;
}

int takebackthemove(position_record* pos, score_sheet* s) {
    u32 move = 0;
    undo_entry saved;
    u64 key = 0;
    if (!sheet_retract(s, &saved, &key, &move)) return 0;
    // The position is rolled back from the stored undo entry: the side flips, the undo stack
    // shrinks to that one entry, the ply count drops, and repetition info restarts from the
    // restored key alone.
    pos->white_to_move ^= 1;
    pos->undo_top = 0;
    pos->undo[0] = saved;
    pos->ply -= 1;
    pos->key = key;
    pos->repetinfo.n = 0;
    repetinfo_add(&pos->repetinfo, key);
    chessboard_update_unmake(pos, move);
    build_allinfo(pos);
    position_setcheckinfo(pos);
    // The repetition list is rebuilt from scratch because the retracted ply may have added keys to
    // it.
    sheet_rebuild_rep(s, key);
    // The pawn hash and material signature are recomputed from the restored board.
    hashpawn_set(&pos->pawn_key, pos->board);
    pos->material_sig = create_material_signature(*pos);
    return 1;
}

}  // namespace dravona
