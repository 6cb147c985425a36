/*
 * Generates pseudo-legal move lists from the check info of the current state. Outside check,
 * captures (with queen push-promotions) and quiet moves (with underpromotions and castling) are
 * generated separately; in check the evasion generator replaces both. Each generator scores its
 * entries for ordering and ends with terminate, whose returned pointer is where the next generator
 * continues, so lists chain into one. generate_legal filters with the tests of check_info, and
 * capture scores come from a table that init_capture_order must fill first.
 */
#include "board/movegen.h"

#include <initializer_list>

#include "board/check_info.h"
#include "board/history.h"
#include "board/move_list.h"

namespace pelmoth {

namespace {

// Zero until init_capture_order runs, so capture scores are meaningless before that.
u8 capture_order_table[256];  // [captured x 16 + mover]


template <u32 Us>
struct Side {
    static constexpr u32 Them = Us ^ 1;
    // Square steps: a rank is 8 and a file 1, so white's capture toward the h-file is 8+1 and
    // black's is -8+1.
    static constexpr int Up = Us == WHITE ? 8 : -8;
    // Captures toward the h-file and toward the a-file.
    static constexpr int UpEast = Us == WHITE ? 9 : -7;
    static constexpr int UpWest = Us == WHITE ? 7 : -9;
    static constexpr Bitboard Rank7 = relative_rank_bb(Us, 6);
    static constexpr Bitboard Rank3 = relative_rank_bb(Us, 2);
    static constexpr Bitboard Rank2 = relative_rank_bb(Us, 1);
    static constexpr u32 Pawn = make_piece(PAWN, Us);
    static constexpr u32 King = make_piece(KING, Us);
    // A negative amount shifts right, so one expression serves both colours.
    static Bitboard shift(Bitboard b, int by) { return by > 0 ? b << by : b >> -by; }
};

Bitboard piece_attacks(u32 type, int sq, Bitboard occ) {
    switch (type) {
        case KNIGHT: return knight_attacks_bb[sq];
        case BISHOP: return bishop_attacks(sq, occ);
        case ROOK: return rook_attacks(sq, occ);
        default: return queen_attacks(sq, occ);
    }
}

inline u32 history_of(u32 piece, int to) { return load_shared(history.score[piece][to]); }

// A pawn reaching the last rank: four moves, queen first.
MoveEntry* emit_promotions(MoveEntry* list, int from, int to, u32 pawn, u32 captured, bool scored) {
    const u32 colour = piece_colour(pawn);
    for (u32 type = QUEEN; type >= KNIGHT; --type) {
        // When scored the queen gets 96 above the capture order, e.g. pawn takes rook: 16*5-2 =
        // 78, plus 96 = 174; underpromotions keep 78. Unscored lists use 0.
        const u32 score = !scored ? 0 : capture_order(pawn, captured) + (type == QUEEN ? 96 : 0);
        list = emit(list, make_move(from, to, pawn, captured, make_piece(type, colour)), score);
        if (type == KNIGHT) break;
    }
    return list;
}

template <u32 Us>
MoveEntry* captures(const Position& pos, MoveEntry* list, Bitboard target) {
    using S = Side<Us>;
    const PositionState& st = *pos.state;
    const Bitboard occ = occupied(pos);
    // attacked[Us] holds every square our pieces and pawns attack, so when no target square is in
    // it no ordinary capture exists and the block is skipped.
    if (target & st.attacked[Us]) {
        for (u32 type = KNIGHT; type <= QUEEN; ++type) {
            const u32 piece = make_piece(type, Us);
            for (int i = list_base(piece); pos.pieceList[i] >= 0; ++i) {
                const int from = pos.pieceList[i];
                for (Bitboard b = piece_attacks(type, from, occ) & target; b; b = pop_lsb(b)) {
                    const int to = lsb(b);
                    list = emit(list, make_move(from, to, piece, pos.board[to]), capture_order(piece, pos.board[to]));
                }
            }
        }
        const int ksq = static_cast<int>(pos.kingSquare[Us]);
        // The king may not capture onto a defended square.
        for (Bitboard b = king_attacks_bb[ksq] & target & ~st.attacked[S::Them]; b; b = pop_lsb(b)) {
            const int to = lsb(b);
            list = emit(list, make_move(ksq, to, S::King, pos.board[to]), capture_order(S::King, pos.board[to]));
        }
        // Seventh-rank pawns are left out here; their captures promote below.
        const Bitboard pawns = pos.pieces[S::Pawn] & ~S::Rank7;
        // Masking the h-file before shifting east stops a capture wrapping onto the a-file of the
        // next rank; the a-file mask does the same westward.
        for (Bitboard b = S::shift(pawns & ~file_h_bb, S::UpEast) & target; b; b = pop_lsb(b)) {
            const int to = lsb(b);
            list = emit(list, make_move(to - S::UpEast, to, S::Pawn, pos.board[to]), capture_order(S::Pawn, pos.board[to]));
        }
        for (Bitboard b = S::shift(pawns & ~file_a_bb, S::UpWest) & target; b; b = pop_lsb(b)) {
            const int to = lsb(b);
            list = emit(list, make_move(to - S::UpWest, to, S::Pawn, pos.board[to]), capture_order(S::Pawn, pos.board[to]));
        }
    }
    // Promotions come out even when target misses our attacks: a push onto an empty square yields
    // the queen only, scored 96, while underpromotion pushes are left to the quiet generator;
    // captures on target yield all four.
    for (Bitboard b = pos.pieces[S::Pawn] & S::Rank7; b; b = pop_lsb(b)) {
        const int from = lsb(b);
        if (!pos.board[from + S::Up])
            list = emit(list, make_move(from, from + S::Up, S::Pawn, 0, make_piece(QUEEN, Us)), 96);
        if (file_of(from) != 0 && (target & square_bb(from + S::UpWest)))
            list = emit_promotions(list, from, from + S::UpWest, S::Pawn, pos.board[from + S::UpWest], true);
        if (file_of(from) != 7 && (target & square_bb(from + S::UpEast)))
            list = emit_promotions(list, from, from + S::UpEast, S::Pawn, pos.board[from + S::UpEast], true);
    }
    // En passant ignores target and scores 31, just above a pawn taking a pawn at 30.
    if (st.epSquare != NO_SQUARE) {
        const int ep = static_cast<int>(st.epSquare);
        const u32 captured = make_piece(PAWN, S::Them);
        // The pawn capturing eastward onto ep stands one UpEast step back; the file test keeps
        // that origin on the board.
        if (file_of(ep) != 0 && pos.board[ep - S::UpEast] == S::Pawn)
            list = emit(list, make_move(ep - S::UpEast, ep, S::Pawn, captured, 0, MOVE_EP), 31);
        if (file_of(ep) != 7 && pos.board[ep - S::UpWest] == S::Pawn)
            list = emit(list, make_move(ep - S::UpWest, ep, S::Pawn, captured, 0, MOVE_EP), 31);
    }
    return terminate(list);
}

// Refuses a castle when the right bit (1 king side, 4 queen side, shifted by colour) is clear, the
// path is occupied, the king path is attacked, or the b-file rook shields an enemy rook or queen
// in the corner.
template <u32 Us>
bool castle_allowed(const Position& pos, int side) {
    const PositionState& st = *pos.state;
    const u32 right = (side == 0 ? 1u : 4u) << Us;
    if (!(st.castling & right)) return false;
    if (pos.castle.empty_bb[side][Us] & occupied(pos)) return false;
    if (pos.castle.king_path_bb[side][Us] & st.attacked[Us ^ 1]) return false;
    if (side == 1 && pos.rookFileQueenSide == 1) {
        const Bitboard corner = square_bb(Us == WHITE ? 0 : 56);
        if (corner & (pos.pieces[make_piece(ROOK, Us ^ 1)] | pos.pieces[make_piece(QUEEN, Us ^ 1)])) return false;
    }
    return true;
}

template <u32 Us>
MoveEntry* quiets(const Position& pos, MoveEntry* list) {
    using S = Side<Us>;
    const PositionState& st = *pos.state;
    // pieces[15] is used here as the set of empty squares.
    const Bitboard occ = occupied(pos), empty = pos.pieces[15];
    const int ksq = static_cast<int>(pos.kingSquare[Us]);
    const int rank = Us == WHITE ? 0 : 56;
    for (int side = 0; side < 2; ++side)
        if (castle_allowed<Us>(pos, side)) {
            const int rook = rank + static_cast<int>(side == 0 ? pos.rookFileKingSide : pos.rookFileQueenSide);
            // Encoded as the king moving onto its rook's square and scored by the king's history
            // there.
            list = emit(list, make_move(ksq, rook, S::King, 0, 0, MOVE_CASTLE), history_of(S::King, rook));
        }
    for (u32 type = KNIGHT; type <= QUEEN; ++type) {
        const u32 piece = make_piece(type, Us);
        for (int i = list_base(piece); pos.pieceList[i] >= 0; ++i) {
            const int from = pos.pieceList[i];
            for (Bitboard b = piece_attacks(type, from, occ) & empty; b; b = pop_lsb(b)) {
                const int to = lsb(b);
                list = emit(list, make_move(from, to, piece), history_of(piece, to));
            }
        }
    }
    // King steps avoid every square the enemy attacks.
    for (Bitboard b = king_attacks_bb[ksq] & empty & ~st.attacked[S::Them]; b; b = pop_lsb(b)) {
        const int to = lsb(b);
        list = emit(list, make_move(ksq, to, S::King), history_of(S::King, to));
    }
    const Bitboard lastRank = Us == WHITE ? rank_bb(7) : rank_bb(0);
    const Bitboard pushes = S::shift(pos.pieces[S::Pawn], S::Up) & empty;
    for (Bitboard b = pushes & ~lastRank; b; b = pop_lsb(b)) {
        const int to = lsb(b);
        // A single push onto the third rank is preceded by the double push when the square beyond
        // is empty too, e.g. white e2 gives e2-e4 then e2-e3.
        if ((square_bb(to) & S::Rank3) && pos.board[to + S::Up] == 0)
            list = emit(list, make_move(to - S::Up, to + S::Up, S::Pawn, 0, 0, MOVE_DOUBLE), history_of(S::Pawn, to + S::Up));
        list = emit(list, make_move(to - S::Up, to, S::Pawn), history_of(S::Pawn, to));
    }
    for (Bitboard b = pushes & lastRank; b; b = pop_lsb(b)) {
        const int to = lsb(b);
        // Only rook to knight here: the queen push-promotion comes from the capture generator.
        for (u32 type = ROOK; type >= KNIGHT; --type)
            list = emit(list, make_move(to - S::Up, to, S::Pawn, 0, make_piece(type, Us)), 0);
    }
    return terminate(list);
}

// Assumes the side to move is in check. King steps come first, then, for a single check, moves
// that capture the checker or fill a square between it and the king, restricted to target; pinned
// pieces are left out as they cannot answer a check. Entries are unscored.
template <u32 Us>
MoveEntry* evasions(const Position& pos, MoveEntry* list, Bitboard target) {
    using S = Side<Us>;
    const PositionState& st = *pos.state;
    const Bitboard occ = occupied(pos);
    const int ksq = static_cast<int>(pos.kingSquare[Us]);
    const Bitboard pinned = st.blockers[S::Them];
    // Own pieces are removed explicitly since target may include them.
    Bitboard kingTo = king_attacks_bb[ksq] & target & ~pos.pieces[Us] & ~st.attacked[S::Them];
    const int checker = lsb(st.checkers);
    // The attack set stops at the king, so squares behind it on a checker's ray look safe;
    // off_ray_bb removes them for checkers coded above 3.
    if (pos.board[checker] > 3) kingTo &= off_ray_bb[checker][ksq];
    const bool dbl = more_than_one(st.checkers);
    if (dbl) {
        // pop_lsb drops the first checker, leaving the second as the lowest.
        const int second = lsb(pop_lsb(st.checkers));
        if (pos.board[second] > 3) kingTo &= off_ray_bb[second][ksq];
    }
    for (Bitboard b = kingTo; b; b = pop_lsb(b)) {
        const int to = lsb(b);
        list = emit(list, make_move(ksq, to, S::King, pos.board[to]), 0);
    }
    // Against a double check only king moves exist.
    if (dbl) return terminate(list);
    const Bitboard block = (between_bb[ksq][checker] | square_bb(checker)) & target;
    if (!block) return terminate(list);
    const Bitboard pawns = pos.pieces[S::Pawn] & ~pinned;
    const Bitboard lastRank = Us == WHITE ? rank_bb(7) : rank_bb(0);
    const u32 captured = pos.board[checker];
    // Pawns able to take the checker are found with the enemy pawn pattern from the checker's
    // square, at most one on each side.
    if (block & square_bb(checker)) {
        // The pawn east of the checker takes westward first, then the one west of it.
        const Bitboard takers = pawn_attacks_bb[S::Them][checker] & pawns;
        for (const Bitboard side : {file_east_bb(file_of(checker)), file_west_bb(file_of(checker))}) {
            if (!(takers & side)) continue;
            const int from = lsb(takers & side);
            // A checker on our last rank is taken with all four promotions.
            if (square_bb(checker) & lastRank)
                list = emit_promotions(list, from, checker, S::Pawn, captured, false);
            else
                list = emit(list, make_move(from, checker, S::Pawn, captured), 0);
        }
    }
    const Bitboard emptyBlock = block & pos.pieces[15];
    // Shifting the empty block squares one step back finds pawns that can push onto them; from the
    // seventh rank that push promotes.
    for (Bitboard b = S::shift(emptyBlock, -S::Up) & pawns; b; b = pop_lsb(b)) {
        const int from = lsb(b);
        if (square_bb(from) & S::Rank7)
            list = emit_promotions(list, from, from + S::Up, S::Pawn, 0, false);
        else
            list = emit(list, make_move(from, from + S::Up, S::Pawn), 0);
    }
    // Two steps back, limited to pawns still on their second rank, with the skipped square tested
    // empty.
    for (Bitboard b = S::shift(emptyBlock, -2 * S::Up) & pawns & S::Rank2; b; b = pop_lsb(b)) {
        const int from = lsb(b);
        if (pos.board[from + S::Up] == 0) list = emit(list, make_move(from, from + 2 * S::Up, S::Pawn, 0, 0, MOVE_DOUBLE), 0);
    }
    // Knights to queens come from their bitboards, pinned ones excluded; block includes the
    // checker, so captures of it come out here too.
    for (u32 type = KNIGHT; type <= QUEEN; ++type) {
        const u32 piece = make_piece(type, Us);
        for (Bitboard p = pos.pieces[piece] & ~pinned; p; p = pop_lsb(p)) {
            const int from = lsb(p);
            for (Bitboard b = piece_attacks(type, from, occ) & block; b; b = pop_lsb(b)) {
                const int to = lsb(b);
                list = emit(list, make_move(from, to, piece, pos.board[to]), 0);
            }
        }
    }
    // En passant can answer only a pawn check; the pawns attacking the ep square are found with
    // the enemy pawn pattern.
    if (st.epSquare != NO_SQUARE && captured == make_piece(PAWN, S::Them)) {
        const int ep = static_cast<int>(st.epSquare);
        for (Bitboard b = pawn_attacks_bb[S::Them][ep] & pawns; b; b = pop_lsb(b))
            list = emit(list, make_move(lsb(b), ep, S::Pawn, captured, 0, MOVE_EP), 0);
    }
    return terminate(list);
}

// Counts mobility units: one if the king has a square neither own-occupied nor enemy-attacked,
// plus one for each unpinned knight to queen attacking such a square; pawns never count. Returns
// false as soon as two units are found, true otherwise.
template <u32 Us>
bool null_unsafe(const Position& pos) {
    const PositionState& st = *pos.state;
    const Bitboard occ = occupied(pos);
    const Bitboard safe = ~pos.pieces[Us] & ~st.attacked[Us ^ 1];
    int units = (king_attacks_bb[pos.kingSquare[Us]] & safe) ? 1 : 0;
    for (u32 type = KNIGHT; type <= QUEEN; ++type) {
        const u32 piece = make_piece(type, Us);
        for (int i = list_base(piece); pos.pieceList[i] >= 0; ++i) {
            const int sq = pos.pieceList[i];
            // Pieces in blockers[Them] stand between our king and an enemy slider and are skipped.
            if (st.blockers[Us ^ 1] & square_bb(sq)) continue;
            if ((piece_attacks(type, sq, occ) & safe) && ++units >= 2) return false;
        }
    }
    return true;
}

}  // namespace

u32 capture_order(u32 mover, u32 captured) { return capture_order_table[(captured & 15) * 16 + (mover & 15)]; }

// Reads move bits 12 to 19 as the table index, so it matches capture_order only while those bits
// hold the mover in the low four and the victim in the high four.
u32 capture_order_byte(Move m) { return capture_order_table[(m >> 12) & 255]; }

// Each value is 16 times the victim's rank minus the mover's, so any victim outranks any attacker:
// pawn takes queen 16*6-2 = 94, queen takes pawn 16*2-6 = 26. A non-capture has victim rank 1,
// e.g. a knight gets 13.
void init_capture_order() {
    static const int kRank[8] = {1, 2, 7, 3, 4, 5, 6, 1};  // by type: empty, pawn, king, knight, bishop, rook, queen
    for (u32 captured = 0; captured < 16; ++captured)
        for (u32 mover = 0; mover < 16; ++mover) {
            int v = 16 * kRank[piece_type(captured) & 7] - kRank[piece_type(mover) & 7];
            // A king move onto an empty square gets 16 instead of 16-7 = 9.
            if (piece_type(mover) == KING && piece_type(captured) == 0) v = 16;
            capture_order_table[captured * 16 + mover] = static_cast<u8>(v);
        }
}

MoveEntry* generate_captures(const Position& pos, MoveEntry* list, Bitboard target) {
    return pos.sideToMove == WHITE ? captures<WHITE>(pos, list, target) : captures<BLACK>(pos, list, target);
}

MoveEntry* generate_quiets(const Position& pos, MoveEntry* list) {
    return pos.sideToMove == WHITE ? quiets<WHITE>(pos, list) : quiets<BLACK>(pos, list);
}

MoveEntry* generate_evasions(const Position& pos, MoveEntry* list, Bitboard target) {
    return pos.sideToMove == WHITE ? evasions<WHITE>(pos, list, target) : evasions<BLACK>(pos, list, target);
}

// Returns the number of entries written before the terminator.
int generate_evasions_stm(const Position& pos, MoveEntry* list, Bitboard target) {
    return static_cast<int>(generate_evasions(pos, list, target) - list);
}

// The quiet list starts at the capture list's terminator and overwrites it, so the result is one
// list; captures target only enemy pieces.
int generate_pseudo_legal(const Position& pos, MoveEntry* list) {
    if (in_check(pos)) return generate_evasions_stm(pos, list, ~0ULL);
    MoveEntry* end = generate_captures(pos, list, pos.pieces[pos.otherSide]);
    return static_cast<int>(generate_quiets(pos, end) - list);
}

// Filters in place: kept never exceeds i, so each copy goes to a slot already read. The terminator
// stays after the original n entries, so callers must rely on the returned count.
int generate_legal(const Position& pos, MoveEntry* list) {
    const int n = generate_pseudo_legal(pos, list);
    const bool check = in_check(pos);
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (check ? evasion_is_legal(pos, list[i].move) : move_is_legal(pos, list[i].move)) list[kept++] = list[i];
    return kept;
}

bool null_move_unsafe(const Position& pos) {
    return pos.sideToMove == WHITE ? null_unsafe<WHITE>(pos) : null_unsafe<BLACK>(pos);
}

}  // namespace pelmoth
