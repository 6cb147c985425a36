/*
 * Builds the check, pin and attack record of a position's current state and answers move questions
 * from it. update_check_info fills the state's checkers, per-side attacked squares, blockers and
 * sliderBehind from king, pawn, knight and slider attacks. move_is_legal, evasion_is_legal,
 * move_gives_check and moves_connected then read those fields instead of playing the move, so the
 * record must match the board before any of them is called. move_is_possible checks every encoded
 * field of a move against the board, while attackers_of and piece_reaches answer board geometry
 * alone.
 */
#include "board/check_info.h"

namespace pelmoth {

namespace {


// Calls f with each square in the piece list of `code`, starting at list_base(code) and stopping
// at the first negative entry, so every list must end in a negative sentinel.
template <typename F>
void for_each_listed(const Position& pos, u32 code, F f) {
    for (int i = list_base(code); pos.pieceList[i] >= 0; ++i) f(static_cast<int>(pos.pieceList[i]));
}

Bitboard slider_attacks(u32 type, int sq, Bitboard occ) {
    return type == BISHOP ? bishop_attacks(sq, occ) : type == ROOK ? rook_attacks(sq, occ) : queen_attacks(sq, occ);
}

bool line_of_kind(u32 type, u8 dir) {
    // A queen accepts every direction except 0, the value treated here as no shared line, so
    // unaligned squares never count.
    return type == BISHOP ? is_bishop_line(dir) : type == ROOK ? is_rook_line(dir) : dir != 0;
}

// Attacks of `colour`'s knights and sliders; each slider aligned with `king`
// behind exactly one piece records that piece as a blocker of its colour, and,
// when `checks` is set, a slider with nothing between is a checker.
void scan_pieces(const Position& pos, PositionState& st, u32 colour, int king, bool checks) {
    const Bitboard occ = occupied(pos);
    for_each_listed(pos, make_piece(KNIGHT, colour), [&](int sq) {
        st.attacked[colour] |= knight_attacks_bb[sq];
        if (checks && (knight_attacks_bb[sq] & square_bb(king))) st.checkers |= square_bb(sq);
    });
    for (u32 type = BISHOP; type <= QUEEN; ++type)
        for_each_listed(pos, make_piece(type, colour), [&](int sq) {
            st.attacked[colour] |= slider_attacks(type, sq, occ);
            // Attack sets use the full occupancy, king included, so a slider's attack stops at the
            // king; whether it points at the king is tested separately here.
            if (!line_of_kind(type, line_direction[king][sq])) return;
            const Bitboard between = between_bb[king][sq] & occ;
            if (!between) {
                if (checks) st.checkers |= square_bb(sq);
            } else if (!more_than_one(between)) {
                // Exactly one piece between, of either colour, becomes a blocker of `colour`, and
                // sliderBehind remembers the slider, so moving that piece off the line uncovers
                // it; two or more pieces between leave nothing recorded.
                const int x = lsb(between);
                st.blockers[colour] |= between;
                st.sliderBehind[colour][x] = static_cast<u8>(sq);
            }
        });
}

// Us is the side to move. blockers[Them] ends up with the single pieces between our king and their
// sliders, blockers[Us] with those between their king and our sliders, and checkers is filled only
// from Them's pieces.
template <u32 Us>
void update_check_info_for(Position& pos) {
    constexpr u32 Them = Us ^ 1;
    PositionState& st = *pos.state;
    st.checkers = 0;
    st.blockers[0] = st.blockers[1] = 0;
    // attacked starts from each king's reach and gains pawn attacks here; scan_pieces adds knights
    // and sliders to complete it.
    st.attacked[Us] = king_attacks_bb[pos.kingSquare[Us]];
    st.attacked[Them] = king_attacks_bb[pos.kingSquare[Them]];
    st.attacked[WHITE] |= pawn_attacks_of(WHITE, pos.pieces[WHITE_PAWN]);
    st.attacked[BLACK] |= pawn_attacks_of(BLACK, pos.pieces[BLACK_PAWN]);
    // Our pawn's attack pattern taken from our king square selects exactly the enemy pawns that
    // attack the king.
    st.checkers |= pawn_attacks_bb[Us][pos.kingSquare[Us]] & pos.pieces[make_piece(PAWN, Them)];
    scan_pieces(pos, st, Them, static_cast<int>(pos.kingSquare[Us]), true);
    // With checks off, this pass records only attacks, blockers and sliderBehind for our pieces.
    scan_pieces(pos, st, Us, static_cast<int>(pos.kingSquare[Them]), false);
}

// The piece on `from` leaves the line between `king` and a slider of its side.
bool discovers(const PositionState& st, u32 us, int king, int from, int to) {
    // Comparing the directions from the king means a move along the same ray, toward or away from
    // the king, still shields and is not counted as a discovery.
    return (st.blockers[us] & square_bb(from)) && line_direction[king][from] != line_direction[king][to];
}

bool slider_checks(u32 type, int king, int to, Bitboard occ) {
    return line_of_kind(type, line_direction[king][to]) && !(between_bb[king][to] & occ);
}

// A pawn move must match the board's geometry, including its promotion and
// double-push marks: moves from the tables can come from other positions.
bool pawn_move_fits(const Position& pos, Move m, u32 us) {
    const int from = move_from(m), to = move_to(m);
    const int push = us == WHITE ? 8 : -8;
    const int lastRank = us == WHITE ? 7 : 0;
    const u32 q = move_promotion(m);
    // A move reaching the last rank must carry a promotion, and any other move must not.
    if ((rank_of(to) == lastRank) != (q != 0)) return false;
    if (q && (piece_colour(q) != us || piece_type(q) < KNIGHT || piece_type(q) > QUEEN)) return false;
    // A capture must be a one-step diagonal from pawn_attacks_bb and may not carry the double
    // mark; whether `to` holds the victim is checked by the caller.
    if (move_captured(m)) return !move_is_double(m) && (pawn_attacks_bb[us][from] & square_bb(to));
    // A double push needs the pawn on its second rank (index 1 for white, 6 for black) and the
    // skipped square empty; `to` being empty is checked by move_is_possible.
    if (move_is_double(m))
        return to == from + 2 * push && rank_of(from) == (us == WHITE ? 1 : 6) && pos.board[from + push] == 0;
    return to == from + push;
}

// Castling is encoded as the king moving onto its own rook, so `to` must be that rook's square on
// the back rank. Rights bits are 1 for the king side and 4 for the queen side, shifted by colour,
// e.g. black's queen side is 8.
bool castle_fits(const Position& pos, Move m, u32 us) {
    const int from = move_from(m), to = move_to(m);
    const bool kingSide = from < to;
    const u32 right = (kingSide ? 1u : 4u) << us;
    const int rank = us == WHITE ? 0 : 56;
    const int rookSquare = rank + static_cast<int>(kingSide ? pos.rookFileKingSide : pos.rookFileQueenSide);
    if (!(pos.state->castling & right) || piece_type(move_piece(m)) != KING) return false;
    if (from != static_cast<int>(pos.kingSquare[us]) || to != rookSquare) return false;
    if (pos.board[to] != make_piece(ROOK, us)) return false;
    const int side = kingSide ? 0 : 1;
    if (pos.castle.empty_bb[side][us] & occupied(pos)) return false;
    if (pos.castle.king_path_bb[side][us] & pos.state->attacked[us ^ 1]) return false;
    // With the queen-side rook on the b-file, the attack set was built with that rook shielding
    // the corner, so an enemy rook or queen there would reach the king's path once the rook
    // leaves; this case is refused explicitly.
    if (!kingSide && pos.rookFileQueenSide == 1) {
        const Bitboard corner = square_bb(rank);
        const u32 them = us ^ 1;
        if (corner & (pos.pieces[make_piece(ROOK, them)] | pos.pieces[make_piece(QUEEN, them)])) return false;
    }
    return true;
}

}  // namespace

// Must run for the current state before any legality, check or connection test in this file reads
// it.
void update_check_info(Position& pos) {
    if (pos.sideToMove == WHITE)
        update_check_info_for<WHITE>(pos);
    else
        update_check_info_for<BLACK>(pos);
}

// Works backward from `s`: a pawn of c attacks s exactly when it stands where a pawn of the other
// colour on s would attack, and sliders are found by casting rays from s through the current
// occupancy. Pins are ignored.
Bitboard attackers_of(const Position& pos, int s, u32 c) {
    const Bitboard occ = occupied(pos);
    const Bitboard queens = pos.pieces[make_piece(QUEEN, c)];
    return (pos.pieces[make_piece(PAWN, c)] & pawn_attacks_bb[c ^ 1][s]) |
           (pos.pieces[make_piece(KNIGHT, c)] & knight_attacks_bb[s]) |
           (pos.pieces[make_piece(KING, c)] & king_attacks_bb[s]) |
           ((pos.pieces[make_piece(ROOK, c)] | queens) & rook_attacks(s, occ)) |
           ((pos.pieces[make_piece(BISHOP, c)] | queens) & bishop_attacks(s, occ));
}

// Whether piece p on a attacks b on the current board: pawns by their capture squares only, so a
// push returns false; sliders need an empty path; empty or unknown codes give false.
bool piece_reaches(const Position& pos, u32 p, int a, int b) {
    switch (p) {
        case WHITE_PAWN: return (pawn_attacks_bb[WHITE][a] & square_bb(b)) != 0;
        case BLACK_PAWN: return (pawn_attacks_bb[BLACK][a] & square_bb(b)) != 0;
        case WHITE_KING: case BLACK_KING: return (king_attacks_bb[a] & square_bb(b)) != 0;
        case WHITE_KNIGHT: case BLACK_KNIGHT: return (knight_attacks_bb[a] & square_bb(b)) != 0;
        case WHITE_BISHOP: case BLACK_BISHOP: case WHITE_ROOK: case BLACK_ROOK: case WHITE_QUEEN: case BLACK_QUEEN:
            return slider_checks(piece_type(p), a, b, occupied(pos));
        default: return false;
    }
}

// Validates a move that may come from another position, checking each encoded field against this
// board; any bit from 27 up rejects it. King safety is not tested here; legal_here does that.
bool move_is_possible(const Position& pos, Move m) {
    if (m == 0 || (m >> 27) != 0) return false;
    const u32 us = pos.sideToMove, them = pos.otherSide;
    const u32 piece = move_piece(m), captured = move_captured(m);
    const int from = move_from(m), to = move_to(m);
    // Pieces are codes 2 to 13 and must be the mover's colour and stand on `from`.
    if (piece < 2 || piece > 13 || piece_colour(piece) != us || pos.board[from] != piece) return false;
    const u32 type = piece_type(piece);
    if (move_is_castle(m)) return !(m & (MOVE_EP | MOVE_DOUBLE)) && !captured && !move_promotion(m) && castle_fits(pos, m, us);
    // En passant: the victim must be the mover's code with the low bit flipped, `to` must be the
    // current ep square, and the step must be a pawn capture.
    if (move_is_ep(m))
        return type == PAWN && !(m & MOVE_DOUBLE) && !move_promotion(m) && captured == (piece ^ 1) &&
               static_cast<u32>(to) == pos.state->epSquare && (pawn_attacks_bb[us][from] & square_bb(to));
    if (type != PAWN && (move_promotion(m) || move_is_double(m))) return false;
    if (!captured) {
        if (pos.board[to] != 0) return false;
        return type == PAWN ? pawn_move_fits(pos, m, us) : piece_reaches(pos, piece, from, to);
    }
    // A capture may not take a king, and the encoded victim must be the piece actually on `to`.
    if (captured < 2 || captured > 13 || piece_colour(captured) != them || piece_type(captured) == KING ||
        pos.board[to] != captured)
        return false;
    return type == PAWN ? pawn_move_fits(pos, m, us) : piece_reaches(pos, piece, from, to);
}

// Only for a side not in check (legal_here routes checks to evasion_is_legal) and for moves
// already known possible. Castling passes because its path was tested when generated or validated.
// A king move is legal when its target is outside the enemy attack set.
bool move_is_legal(const Position& pos, Move m) {
    const PositionState& st = *pos.state;
    const u32 us = pos.sideToMove, them = pos.otherSide;
    const int from = move_from(m), to = move_to(m);
    const int king = static_cast<int>(pos.kingSquare[us]);
    if (move_is_castle(m)) return true;
    if (piece_type(move_piece(m)) == KING) return !(st.attacked[them] & square_bb(to));
    // En passant removes two pawns from one rank, which can expose the king sideways although
    // neither pawn was a single blocker, so the slider rays from the king are recast on the board
    // after the capture.
    if (move_is_ep(m)) {
        const int capSq = make_square(file_of(to), rank_of(from));
        const Bitboard occ = (occupied(pos) ^ square_bb(from) ^ square_bb(capSq)) | square_bb(to);
        const Bitboard queens = pos.pieces[make_piece(QUEEN, them)];
        return !(rook_attacks(king, occ) & (pos.pieces[make_piece(ROOK, them)] | queens)) &&
               !(bishop_attacks(king, occ) & (pos.pieces[make_piece(BISHOP, them)] | queens));
    }
    // Only a piece recorded as the sole blocker between our king and an enemy slider can be
    // pinned.
    if (!(st.blockers[them] & square_bb(from))) return true;
    if (piece_type(move_piece(m)) == KNIGHT) return false;
    // A pinned piece stays legal only on its pin line; comparing the directions from the king to
    // both squares allows, e.g., capturing the pinner itself. A knight can never stay on the line.
    return (line_direction[king][from] & 0xF) == (line_direction[king][to] & 0xF);
}

// Only for a side in check, and the move's geometry is assumed already valid; c1 is the lowest
// checker.
bool evasion_is_legal(const Position& pos, Move m) {
    const PositionState& st = *pos.state;
    const u32 us = pos.sideToMove, them = pos.otherSide;
    const int from = move_from(m), to = move_to(m);
    const int king = static_cast<int>(pos.kingSquare[us]);
    const int c1 = lsb(st.checkers);
    if (piece_type(move_piece(m)) == KING) {
        if (st.attacked[them] & square_bb(to)) return false;
        for (Bitboard c = st.checkers; c; c = pop_lsb(c)) {
            const int sq = lsb(c);
            // The attack set was built with the king on its square, so a slider's ray stops at the
            // king and the square behind it looks safe; off_ray_bb removes such squares for each
            // checker coded above 3.
            if (pos.board[sq] > 3 && !(off_ray_bb[sq][king] & square_bb(to))) return false;
        }
        return true;
    }
    // Against two checkers only the king can move.
    if (more_than_one(st.checkers)) return false;
    // A pinned piece cannot keep its pin and answer the check, so it is refused.
    if (st.blockers[them] & square_bb(from)) return false;
    // En passant is accepted only when the checker is an enemy pawn.
    if (move_is_ep(m)) return pos.board[c1] == make_piece(PAWN, them);
    if (to == c1) return true;
    // Otherwise the target must block, lying between the checker and the king.
    return (between_bb[c1][king] & square_bb(to)) != 0;
}

// Tests check without playing the move, from the enemy king's square: a direct attack by the piece
// on its new square, or a discovery when it leaves a line recorded in blockers[us].
bool move_gives_check(const Position& pos, Move m) {
    const PositionState& st = *pos.state;
    const u32 us = pos.sideToMove, them = pos.otherSide;
    const int from = move_from(m), to = move_to(m);
    const int k = static_cast<int>(pos.kingSquare[them]);
    const u32 type = piece_type(move_piece(m));
    const Bitboard occ = occupied(pos);
    switch (type) {
        case PAWN: {
            // pawn_attacks_bb[them][k] lists the squares from which our pawn attacks k.
            if (pawn_attacks_bb[them][k] & square_bb(to)) return true;
            if (discovers(st, us, k, from, to)) return true;
            if (const u32 q = move_promotion(m)) {
                if (piece_type(q) == KNIGHT) return (knight_attacks_bb[k] & square_bb(to)) != 0;
                // The promoted piece checks from `to`; `from` is cleared because the vacated
                // origin can lie between `to` and the king, as after a diagonal promoting capture.
                return slider_checks(piece_type(q), k, to, occ ^ square_bb(from));
            }
            if (move_is_ep(m)) {
                const int capSq = make_square(file_of(to), rank_of(from));
                // Both pawns leave and the capturing pawn arrives, so our sliders are recast from
                // the king on that board.
                const Bitboard after = (occ ^ square_bb(from) ^ square_bb(capSq)) | square_bb(to);
                const Bitboard queens = pos.pieces[make_piece(QUEEN, us)];
                return (rook_attacks(k, after) & (pos.pieces[make_piece(ROOK, us)] | queens)) ||
                       (bishop_attacks(k, after) & (pos.pieces[make_piece(BISHOP, us)] | queens));
            }
            return false;
        }
        case KING: {
            if (move_is_castle(m)) {
                // The castle record for our colour and wing (queen side when the king's square is
                // above the rook's) gives where king and rook end; only the rook can then check,
                // along a rank or file.
                const CastleRecord& cr = pos.castle.record[us * 2 + (to < from ? 1 : 0)];
                const Bitboard after = (occ ^ square_bb(from) ^ square_bb(to)) | square_bb(cr.kingTarget) |
                                       square_bb(cr.rookTarget);
                return is_rook_line(line_direction[k][cr.rookTarget]) && !(between_bb[k][cr.rookTarget] & after);
            }
            // A king move other than castling can check only by discovery.
            return discovers(st, us, k, from, to);
        }
        case KNIGHT:
            return discovers(st, us, k, from, to) || (knight_attacks_bb[k] & square_bb(to));
        default:
            // A piece that leaves the line of its own slider checks by discovery;
            // one moving along that line still shields the king.
            return discovers(st, us, k, from, to) || slider_checks(type, k, to, occ);
    }
}

// Reports a link when second moves from first's target or onto first's origin; when second is a
// slider (code 8 or more) whose path crossed first's origin; when first's piece on its new square
// reaches second's target; or when first put a slider behind second's origin and second leaves
// that line. A zero second move is never connected.
bool moves_connected(const Position& pos, Move first, Move second) {
    if (second == 0) return false;
    const int f1 = move_from(first), t1 = move_to(first), f2 = move_from(second), t2 = move_to(second);
    if (f2 == t1 || f1 == t2) return true;
    if (move_piece(second) >= 8 && (between_bb[f2][t2] & square_bb(f1))) return true;
    if (piece_reaches(pos, move_piece(first), t1, t2)) return true;
    if (move_piece(first) >= 8) {
        const PositionState& st = *pos.state;
        // The ray runs from first's target to the side-to-move king, and sliderBehind confirms
        // that the slider recorded behind f2 is the one on t1.
        const Bitboard ray = between_bb[t1][pos.kingSquare[pos.sideToMove]];
        const u32 them = pos.otherSide;
        if ((ray & square_bb(f2)) && !(ray & square_bb(t2)) && (st.blockers[them] & square_bb(f2)) &&
            st.sliderBehind[them][f2] == t1)
            return true;
    }
    return false;
}

}  // namespace pelmoth
