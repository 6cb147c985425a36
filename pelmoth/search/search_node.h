// Small words the node searches share: move kinds, the draw and decided
// marks, key halves, table reads and the margin rows.
#pragma once

#include "board/bitboard.h"
#include "board/history.h"
#include "board/position.h"
#include "search/search_context.h"
#include "search/search_stack.h"
#include "search/search_tables.h"
#include "search/tt.h"

namespace pelmoth {

constexpr int MATE = 32767;
constexpr int MATE_BOUND = 32000;

// No capture, no promotion, not en passant.
inline bool is_quiet(Move m) { return (m & 0x2FF0000) == 0; }
inline bool is_king_move(Move m) { return piece_type(move_piece(m)) == KING; }
inline bool is_pawn(u32 code) { return piece_type(code) == PAWN; }

// `m` takes the piece that `earlier` moved straight back to where it came from.
inline bool reverses(Move m, Move earlier) {
    return earlier != 0 && move_piece(m) == move_piece(earlier) && move_from(m) == move_to(earlier) &&
           move_to(m) == move_from(earlier);
}

// A node step that settles the node early says so, with the score to return.
struct Early {
    bool ends = false;
    int score = 0;
};

// `m` walks the piece straight back to where it stood two plies ago; with a
// bound above the draw score the move is not worth a search.
inline bool walks_back(const Position& pos, const SearchStackEntry* ss, Move m, int bound) {
    return bound > draw_value[pos.otherSide] && pos.state->rule50 >= 2 && is_quiet(m) && reverses(m, ss[-2].move);
}

// The position's result is known without search (draw by rule, endgame result).
inline bool decided(const PositionState& st) { return (st.flags & (FLAG_DRAW | FLAG_DECIDED)) != 0; }

// Makes `m` into `st` and evaluates the new position for the window (lo, hi);
// true when its result is known without search (its score is then -st.eval).
inline bool make_and_evaluate(SearchContext& ctx, Move m, PositionState& st, int lo, int hi) {
    do_move(ctx.position, m, st);
    evaluate(*ctx.evaluator, ctx.position, lo, hi);
    return decided(st);
}

inline u32 key_low(u64 key) { return static_cast<u32>(key); }
inline u32 key_high(u64 key) { return static_cast<u32>(key >> 32); }

inline int gain_of(Move m) { return load_shared(history.gain[m & 0xFFFF]); }

// The side to move may make a null move (material permits it).
inline bool null_move_material(const Position& pos) { return (pos.state->flags & (pos.sideToMove + 1)) != 0; }

// The rank from which the side to move's opponent promotes.
inline Bitboard enemy_seventh_rank(const Position& pos) { return relative_rank_bb(pos.otherSide, 6); }
// The side to move's own rank before promotion.
inline Bitboard own_seventh_rank(const Position& pos) { return relative_rank_bb(pos.sideToMove, 6); }

inline const i32* margin_row(const PositionState& st) {
    int row = st.phase / 4;
    if (row < 0) row = 0;
    if (row > 32) row = 32;
    return qsearch_margins[row];
}

// A copy of a table entry: concurrent writers may tear the shared one.
inline TtEntry read_entry(const TtEntry* e) { return load_record(e); }

// Whether the heading into the horizon calls for one more ply: the king of the
// side to move came under new danger, the node's evaluation is good enough and
// the line has not been extended this way before.
inline bool danger_extension_due(const Position& pos, const SearchStackEntry* ss, int bound) {
    const PositionState& st = *pos.state;
    const u32 us = pos.sideToMove;
    if (st.evalAlert[us] == 0 || st.danger_extension_done) return false;
    if (!((st.move & 0x2FF0000) || st.evalAlert[us] > ss[-1].king_danger[us])) return false;
    return st.eval >= bound + st.tempo;
}

}  // namespace pelmoth
