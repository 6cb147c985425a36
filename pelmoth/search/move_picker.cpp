/*
 * Hands out a node's moves one at a time in stages. picker_init picks the entry stage. Stage 0
 * runs the full sequence: hash move, mate killer, good captures, two killers, quiets, then the
 * losing captures put aside. Stage 9 runs hash move, captures to mp.target and checks. Stage 14
 * runs evasions, and picker_init_pv_evasions starts at 17 with all evasions already sorted. Moves
 * already handed out are skipped when their lists come up, and every list is zero-terminated.
 */
#include "search/move_picker.h"

#include <utility>

#include "board/check_gen.h"
#include "board/check_info.h"
#include "board/history.h"
#include "board/move_list.h"
#include "board/movegen.h"
#include "board/see.h"

namespace pelmoth {
namespace {

constexpr Bitboard ALL_SQUARES = ~0ULL;

// Evasion ranks: the hash move above every capture, captures above both killers, and the first
// killer above the second.
constexpr u32 EVASION_HASH_SCORE = 0x40000;
constexpr u32 EVASION_CAPTURE_BASE = 0x20000;
constexpr u32 EVASION_KILLER1_SCORE = 0x10002;
constexpr u32 EVASION_KILLER2_SCORE = 0x10001;

bool better(const MoveEntry& a, const MoveEntry& b) {
    // Equal scores fall back to the larger move code, so every order is deterministic.
    return a.score != b.score ? a.score > b.score : a.move > b.move;
}

bool is_capture(Move m) { return move_captured(m) != 0 || move_is_ep(m); }

// A move from outside the generators (hash move, killer): usable only when it
// fits this position.
bool usable(const Position& pos, Move m) { return m != 0 && move_is_possible(pos, m) && move_is_legal(pos, m); }

u32 evasion_score(Move m, const SearchStackEntry& ss) {
    if (is_capture(m)) return EVASION_CAPTURE_BASE + capture_order_byte(m);
    if (m == ss.killers[0]) return EVASION_KILLER1_SCORE;
    if (m == ss.killers[1]) return EVASION_KILLER2_SCORE;
    return history_score(history, m);
}

// Generates, scores and sorts the evasions; returns their number.
int prepare_evasions(MovePicker& mp, bool hash_first) {
    const SearchStackEntry& ss = *mp.stack;
    const int n = generate_evasions_stm(*mp.position, mp.moves, ALL_SQUARES);
    // Only the PV form ranks the hash move first; the other evasion path has already tried the
    // hash move and skips it.
    for (MoveEntry* e = mp.moves; e->move; ++e)
        e->score = hash_first && e->move == ss.hash_move ? EVASION_HASH_SCORE : evasion_score(e->move, ss);
    sort_move_list(mp.moves);
    mp.cursor = mp.moves;
    mp.evasion_count = n;
    return n;
}

// The good captures in sorted order; losing ones are put aside for the end.
Move next_good_capture(MovePicker& mp) {
    const Position& pos = *mp.position;
    const SearchStackEntry& ss = *mp.stack;
    const Bitboard discoverers = pos.state->blockers[pos.sideToMove];
    while (const Move m = mp.cursor->move) {
        ++mp.cursor;
        if (m == ss.hash_move || m == ss.mate_killer) continue;
        if ((move_piece(m) >> 1) == 2) return m;  // the generator offers only safe king captures
        // A capture by a piece in this set is kept on its legality alone, without the exchange
        // test.
        if (discoverers & square_bb(move_from(m))) {
            if (move_is_legal(pos, m)) return m;
            continue;
        }
        if (!see(pos, m)) {
            // A losing capture keeps its entry, score included, for stage 8, which tests its
            // legality then.
            mp.deferred[mp.deferred_count++] = mp.cursor[-1];
            continue;
        }
        if (move_is_legal(pos, m)) return m;
    }
    // Closes the deferred list so that stage 8 can walk it like a generated one.
    terminate(mp.deferred + mp.deferred_count);
    return 0;
}

Move next_quiet(MovePicker& mp) {
    const Position& pos = *mp.position;
    const SearchStackEntry& ss = *mp.stack;
    while (const Move m = mp.cursor->move) {
        ++mp.cursor;
        // Skips the moves the earlier stages already offered.
        if (m == ss.hash_move || m == ss.killers[0] || m == ss.mate_killer || m == ss.killers[1]) continue;
        if (move_is_legal(pos, m)) return m;
    }
    return 0;
}

// Entries of a generated list, skipping `skip`; `test` asks for the legality test.
Move next_listed(MovePicker& mp, Move skip, bool test) {
    while (const Move m = mp.cursor->move) {
        ++mp.cursor;
        if (m == skip) continue;
        if (!test || move_is_legal(*mp.position, m)) return m;
    }
    return 0;
}

}  // namespace

void picker_init(MovePicker& mp, const Position& pos, const SearchStackEntry& ss, int first_stage) {
    mp.position = &pos;
    mp.stack = &ss;
    // The caller sets mp.target before a stage-9 picker reaches its generators; deferred_count is
    // reset by stage 2.
    mp.stage = first_stage;
}

void picker_init_pv_evasions(MovePicker& mp, const Position& pos, const SearchStackEntry& ss) {
    mp.position = &pos;
    mp.stack = &ss;
    prepare_evasions(mp, true);
    mp.stage = 17;
    mp.deferred_count = 0;
}

Move picker_next(MovePicker& mp) {
    const Position& pos = *mp.position;
    const SearchStackEntry& ss = *mp.stack;
    Move m = 0;
    for (;;) {
        switch (mp.stage) {
            case 0:
                mp.stage = 1;
                if (usable(pos, ss.hash_move)) return ss.hash_move;
                break;
            case 1:
                mp.stage = 2;
                m = ss.mate_killer;
                if (m != ss.hash_move && usable(pos, m)) return m;
                break;
            case 2:
                mp.stage = 3;
                // Captures of any enemy piece, sorted once in full.
                generate_captures_stm(pos, mp.moves, pos.pieces[pos.otherSide]);
                sort_move_list(mp.moves);
                mp.deferred_count = 0;
                mp.cursor = mp.moves;
                break;
            case 3:
                if ((m = next_good_capture(mp))) return m;
                mp.stage = 4;
                break;
            case 4:
                mp.stage = 5;
                m = ss.killers[0];
                if (m != ss.hash_move && m != ss.mate_killer && usable(pos, m)) return m;
                break;
            case 5:
                mp.stage = 6;
                m = ss.killers[1];
                if (m != ss.hash_move && m != ss.killers[0] && m != ss.mate_killer && usable(pos, m)) return m;
                break;
            case 6:
                mp.stage = 7;
                generate_quiets_stm(pos, mp.moves);
                sort_move_list(mp.moves);
                mp.cursor = mp.moves;
                break;
            case 7:
                if ((m = next_quiet(mp))) return m;
                mp.stage = 8;
                // With the quiets exhausted, the losing captures follow in the order they were put
                // aside.
                mp.cursor = mp.deferred;
                break;
            case 8:
                // Deferred captures are legality-tested now; after them every call returns 0.
                return next_listed(mp, 0, true);
            case 9:
                mp.stage = 10;
                if (usable(pos, ss.hash_move)) return ss.hash_move;
                break;
            case 10:
                mp.stage = 11;
                generate_captures_stm(pos, mp.moves, mp.target);
                mp.cursor = mp.moves;
                break;
            case 11:
                // This list is left unsorted: pick_best brings the best remaining entry to the
                // cursor, so only as much of the list is ordered as is used.
                while ((m = pick_best(mp.cursor))) {
                    ++mp.cursor;
                    if (m != ss.hash_move && move_is_legal(pos, m)) return m;
                }
                mp.stage = 12;
                break;
            case 12:
                mp.stage = 13;
                generate_checks(pos, mp.moves, mp.target);
                mp.cursor = mp.moves;
                break;
            case 13:
                return next_listed(mp, ss.hash_move, true);
            case 14:
                mp.stage = 15;
                m = ss.hash_move;
                // The hash move is tested here with the evasion legality test.
                if (m != 0 && move_is_possible(pos, m) && evasion_is_legal(pos, m)) return m;
                break;
            case 15:
                mp.stage = 16;
                prepare_evasions(mp, false);
                break;
            case 16:
                // Generated evasions are taken as legal; only the hash move, already tried in
                // stage 14, is skipped.
                return next_listed(mp, ss.hash_move, false);
            case 17:
                return next_listed(mp, 0, false);
            default:
                return 0;
        }
    }
}

Move picker_next_locked(MovePicker& mp) {
    // Stage 0 marks an exhausted picker here, so a picker started at stage 0 yields nothing
    // through this call.
    if (mp.stage == 0) return 0;
    const Move m = picker_next(mp);
    // After the last move, further calls return 0 at once without generating again.
    if (m == 0) mp.stage = 0;
    return m;
}

void sort_move_list(MoveEntry* list) {
    if (!list->move) return;
    // An insertion sort of a zero-terminated list, best first; an empty list is left as is.
    for (MoveEntry* p = list + 1; p->move; ++p) {
        const MoveEntry e = *p;
        MoveEntry* q = p;
        for (; q != list && better(e, q[-1]); --q) *q = q[-1];
        *q = e;
    }
}

Move pick_best(MoveEntry* cursor) {
    MoveEntry best = *cursor;
    if (!best.move) return 0;
    // A better entry swaps into the held best and the displaced entry takes its place, so the list
    // keeps every move.
    for (MoveEntry* e = cursor + 1; e->move; ++e)
        if (better(*e, best)) std::swap(best, *e);
    *cursor = best;
    return best.move;
}

}  // namespace pelmoth
