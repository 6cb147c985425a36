/*
 * Makes and takes back moves on a position kept three ways: a square-indexed board, bitboards per
 * piece code and colour, and piece lists. A chain of per-ply state records holds the keys,
 * material, piece-square sums and draw flags. do_move links a new record, copies the shared block
 * into it and updates it by move kind. It then rebuilds occupancy, swaps sides and tests the draw
 * rules. undo_move unlinks the record, so keys and sums come back with it, and restores only the
 * board, bitboards, counts, lists and king square, so moves must be undone newest first with the
 * same move.
 */
#include "board/position.h"

#include <atomic>
#include <cstddef>
#include <cstring>

#include "board/tables.h"

namespace pelmoth {

// Score of a draw, indexed by colour; a drawn record stores its negation for the new side to move.
i32 draw_value[2] = {0, 0};

namespace {

// Size of the block copied into each new record: every field before `previous`.
constexpr size_t kCopiedBlock = offsetof(PositionState, previous);

// Material-key term for the n-th piece of a code, taken from its key row at index n, so each
// change of a count toggles exactly one term.
inline u32 low_key(u32 code, int n) { return static_cast<u32>(zobrist_psq[code][n]); }

// Square step of one pawn push: +8 for white, -8 for black.
inline int pawn_push(u32 colour) { return colour == WHITE ? 8 : -8; }

// Set once at start-up; atomic, as searches on other threads read it.
std::atomic<KeyPrefetch> key_prefetch{nullptr};

// Does nothing until a prefetch function has been set.
inline void prefetch_key(u64 key) {
    if (const KeyPrefetch prefetch = key_prefetch.load(std::memory_order_relaxed)) prefetch(key);
}

// Drops `side`'s light or dark bishop bit when it has no bishop left there.
void refresh_bishop_colours(const Position& pos, PositionState& st, u32 side) {
    const Bitboard bishops = pos.pieces[make_piece(BISHOP, side)];
    // Bit 2*side stands for light squares and the next bit for dark; for black (1) that is bit 2
    // light, bit 3 dark.
    if (!(bishops & light_squares_bb)) st.bishopColours &= ~(1u << (2 * side));
    if (!(bishops & dark_squares_bb)) st.bishopColours &= ~(2u << (2 * side));
}

// Takes one piece off a square: board, bitboards, key, piece-square sum, and
// the material key with the count before it falls.
void lift_piece(Position& pos, PositionState& st, u32 piece, int sq, u64& key) {
    pos.board[sq] = 0;
    pos.pieces[piece] ^= square_bb(sq);
    pos.pieces[piece_colour(piece)] ^= square_bb(sq);
    key ^= zobrist_psq[piece][sq];
    st.psq -= psq_table[piece][sq];
    // The count before the decrement selects the same term that was toggled when this piece was
    // added, so adding and lifting cancel.
    st.materialKey ^= low_key(piece, pos.count[piece]);
    --pos.count[piece];
}

// Takes a captured piece of `them` off `sq`, with its lists and sums.
void capture_piece(Position& pos, PositionState& st, u32 captured, int sq, u32 them, u64& key) {
    lift_piece(pos, st, captured, sq, key);
    st.material[them] -= piece_value[captured];
    st.phaseWeight -= phase_weight_of[captured];
    // Pawns have no list slot or colour count, only a pawn-key term; other pieces also lower
    // count[them] and leave the piece list.
    if (piece_type(captured) == PAWN) {
        st.pawnKey ^= zobrist_psq[captured][sq];
    } else {
        --pos.count[them];
        list_remove(pos, sq);
        if (piece_type(captured) == BISHOP) refresh_bishop_colours(pos, st, them);
    }
}

// Puts a captured piece back on `sq` when a move is taken back.
void restore_capture(Position& pos, u32 captured, int sq, u32 them) {
    pos.board[sq] = captured;
    pos.pieces[captured] |= square_bb(sq);
    pos.pieces[them] |= square_bb(sq);
    // Keys and sums are not touched: they return with the previous record. Pawns get slot 0,
    // unlisted; a listed piece is appended before its count rises, as list_add requires.
    if (piece_type(captured) == PAWN) {
        pos.listIndex[sq] = 0;
    } else {
        list_add(pos, captured, sq);
        ++pos.count[them];
    }
    ++pos.count[captured];
}

// Moves a piece on the board, its bitboards and the piece-square sum.
void shift_piece(Position& pos, PositionState& st, u32 piece, int from, int to) {
    // The key is left to the caller, which applies the same from-to term to the key and, for pawns
    // and kings, to the pawn key.
    pos.board[from] = 0;
    pos.board[to] = piece;
    st.psq += psq_table[piece][to] - psq_table[piece][from];
    const Bitboard fromTo = square_bb(from) | square_bb(to);
    pos.pieces[piece] ^= fromTo;
    pos.pieces[piece_colour(piece)] ^= fromTo;
}

void list_move(Position& pos, int from, int to) {
    // Carries the list slot with the piece; slot 0 marks an unlisted piece, for which only the
    // index is copied.
    const u8 i = pos.listIndex[from];
    pos.listIndex[to] = i;
    if (i) pos.pieceList[i] = static_cast<i8>(to);
}

bool repeats(const Position& pos, u64 key, int rule50) {
    // Only positions with the same side to move are compared, from four plies back as far as the
    // fifty-move counter reaches; rule50 6 at ply 20 compares plies 16 and 14. One earlier
    // occurrence is enough.
    for (int k = 4; k <= rule50; k += 2)
        if (key_history_at(pos, pos.ply - k) == key) return true;
    return false;
}

bool draw_by_rule(const Position& pos, const PositionState& st) {
    // A count of 100 half-moves draws outright; a repetition needs at least 4.
    return st.rule50 >= 100 || (st.rule50 >= 4 && repeats(pos, st.key, st.rule50));
}

void finish_occupancy(Position& pos) {
    // Slot 14 holds the occupied squares and slot 15 the empty ones.
    pos.pieces[14] = pos.pieces[WHITE] | pos.pieces[BLACK];
    pos.pieces[15] = ~pos.pieces[14];
}

void swap_sides(Position& pos) {
    pos.sideToMove ^= 1;
    pos.otherSide ^= 1;
}

// Steps shared by a move and a null move: the new record is linked and counted.
u64 push_state(Position& pos, PositionState& st) {
    PositionState* prev = pos.state;
    // Only the block before `previous` is copied; later fields are left for the caller to fill.
    std::memcpy(static_cast<void*>(&st), prev, kCopiedBlock);
    st.previous = prev;
    // The old key goes to the history at the old ply, where repeats looks for it.
    key_history_at(pos, pos.ply) = prev->key;
    ++pos.ply;
    ++pos.searchPly;
    pos.state = &st;
    ++st.rule50;
    u64 key = st.key;
    // An en passant square lasts one ply: its file term leaves the key here, and a new one is
    // added only after a double push.
    if (st.epSquare != NO_SQUARE) {
        key ^= zobrist_ep[st.epSquare & 7];
        st.epSquare = NO_SQUARE;
    }
    return key;
}

void make_plain(Position& pos, PositionState& st, Move m, u64& key, u64 delta) {
    const int from = move_from(m), to = move_to(m);
    const u32 piece = move_piece(m), captured = move_captured(m);
    const u32 us = pos.sideToMove, them = pos.otherSide;
    // XOR with the complement moves the piece in the key and also complements the key, the same
    // complement a null move applies for the change of side.
    key ^= ~delta;
    // The capture must come first: capture_piece removes the list slot found at `to`, which
    // list_move then overwrites with the mover's.
    if (captured) {
        st.rule50 = 0;
        capture_piece(pos, st, captured, to, them, key);
    }
    shift_piece(pos, st, piece, from, to);
    list_move(pos, from, to);
    if (piece_type(piece) == PAWN) {
        // The pawn key follows king moves and castling rights as well as pawns.
        st.pawnKey ^= delta;
        st.rule50 = 0;
        // The en passant square is set, and keyed, only when an enemy pawn stands beside the
        // destination; for white, to 28 gives epSquare 20 and the key term for file 20 & 7 = 4.
        if (move_is_double(m) && (ep_neighbours_bb[to] & pos.pieces[make_piece(PAWN, them)])) {
            st.epSquare = static_cast<u32>(to - pawn_push(us));
            key ^= zobrist_ep[st.epSquare & 7];
        }
    } else if (piece_type(piece) == KING) {
        st.pawnKey ^= delta;
        pos.kingSquare[us] = static_cast<u32>(to);
    }
}

void make_castle(Position& pos, PositionState& st, Move m, u64& key) {
    const int from = move_from(m), to = move_to(m);
    const u32 king = move_piece(m), us = pos.sideToMove;
    // The move's destination is the rook's square; a destination below the king's square selects
    // the queen-side record.
    const CastleRecord& cr = pos.castle.record[us * 2 + (to < from ? 1 : 0)];
    // Both old squares are cleared before the targets are written, so a target that equals an old
    // square keeps its new piece.
    pos.board[from] = 0;
    pos.board[to] = 0;
    pos.kingSquare[us] = static_cast<u32>(cr.kingTarget);
    pos.board[cr.kingTarget] = king;
    pos.board[cr.rookTarget] = static_cast<u32>(cr.rookCode);
    pos.pieces[king] ^= cr.kingMask;
    pos.pieces[cr.rookCode] ^= cr.rookMask;
    pos.pieces[us] ^= cr.kingMask ^ cr.rookMask;
    st.psq += cr.psqChange;
    key ^= cr.keyChange;
    // The pawn key follows the king, so the king's move is applied to it directly.
    st.pawnKey ^= zobrist_psq[king][from] ^ zobrist_psq[king][cr.kingTarget];
    // The rook's slot moves to its target; the king target's index is cleared last, as it may be
    // the rook's old square still holding that slot.
    const u8 i = pos.listIndex[to];
    pos.listIndex[cr.rookTarget] = i;
    pos.pieceList[i] = static_cast<i8>(cr.rookTarget);
    pos.listIndex[cr.kingTarget] = 0;
}

void make_en_passant(Position& pos, PositionState& st, Move m, u64& key, u64 delta) {
    const int from = move_from(m), to = move_to(m);
    const u32 piece = move_piece(m), us = pos.sideToMove, them = pos.otherSide;
    st.rule50 = 0;
    // A pawn has no list slot, so its destination gets slot 0.
    pos.listIndex[to] = 0;
    shift_piece(pos, st, piece, from, to);
    const int capSq = to - pawn_push(us);
    // Flipping the low bit of the mover's code gives the other colour's pawn.
    const u32 cap = piece ^ 1;
    lift_piece(pos, st, cap, capSq, key);
    st.material[them] -= piece_value[cap];
    // lift_piece has already taken the captured pawn out of the key; this moves the mover and
    // complements the key.
    key ^= ~delta;
    st.pawnKey ^= delta ^ zobrist_psq[cap][capSq];
}

void make_promotion(Position& pos, PositionState& st, Move m, u64& key) {
    const int from = move_from(m), to = move_to(m);
    const u32 piece = move_piece(m), captured = move_captured(m), q = move_promotion(m);
    const u32 us = pos.sideToMove, them = pos.otherSide;
    st.rule50 = 0;
    // Complementing the key marks the change of side; the pawn leaves the key through lift_piece
    // and the new piece enters below.
    key = ~key;
    st.pawnKey ^= zobrist_psq[piece][from];
    // The capture goes before list_add, so the captured piece's slot at `to` is removed before the
    // new piece takes that index.
    if (captured) capture_piece(pos, st, captured, to, them, key);
    lift_piece(pos, st, piece, from, key);
    // list_add takes the slot from the count before it rises, so it precedes the increment.
    list_add(pos, q, to);
    pos.board[to] = q;
    pos.pieces[q] |= square_bb(to);
    pos.pieces[us] |= square_bb(to);
    key ^= zobrist_psq[q][to];
    st.psq += psq_table[q][to];
    ++pos.count[q];
    st.materialKey ^= low_key(q, pos.count[q]);
    st.phaseWeight += phase_weight_of[q];
    ++pos.count[us];
    // lift_piece changes no material, so the pawn's value goes out here as the new piece's comes
    // in.
    st.material[us] += piece_value[q] - piece_value[piece];
    if (piece_type(q) == BISHOP) st.bishopColours |= (square_bb(to) & light_squares_bb ? 1u : 2u) << (2 * us);
}

}  // namespace

void position_clear(Position& pos) {
    // Records, lists and castling tables are left as they are; only board, counts, bitboards and
    // the default rook and king files are set.
    std::memset(pos.board, 0, sizeof pos.board);
    std::memset(pos.count, 0, sizeof pos.count);
    std::memset(pos.pieces, 0, sizeof pos.pieces);
    pos.rookFileQueenSide = 0;
    pos.rookFileKingSide = 7;
    pos.kingFile = 4;
}

void position_init(Position& pos, PositionState* buffer) {
    position_clear(pos);
    // The root record links to itself, so its `previous` is never null.
    std::memset(static_cast<void*>(buffer), 0, sizeof *buffer);
    buffer->previous = buffer;
    pos.stateBase = pos.state = buffer;
    pos.ply = pos.searchPly = 0;
}

void position_rewind(Position& pos) {
    // Keeps the board and the current record but drops the chain, making the present position the
    // root at ply 0.
    if (pos.state != pos.stateBase) *pos.stateBase = *pos.state;
    pos.stateBase->previous = pos.stateBase;
    pos.state = pos.stateBase;
    pos.ply = pos.searchPly = 0;
}

void position_copy(Position& dst, const Position& src, PositionState* buffer) {
    dst.sideToMove = src.sideToMove;
    dst.otherSide = src.otherSide;
    dst.ply = src.ply;
    dst.searchPly = src.searchPly;
    std::memcpy(dst.pieces, src.pieces, sizeof dst.pieces);
    std::memcpy(dst.board, src.board, sizeof dst.board);
    std::memcpy(dst.kingSquare, src.kingSquare, sizeof dst.kingSquare);
    std::memcpy(dst.count, src.count, sizeof dst.count);
    dst.rookFileQueenSide = src.rookFileQueenSide;
    dst.rookFileKingSide = src.rookFileKingSide;
    dst.kingFile = src.kingFile;
    std::memcpy(dst.listIndex, src.listIndex, sizeof dst.listIndex);
    std::memcpy(dst.pieceList, src.pieceList, sizeof dst.pieceList);
    dst.castle = src.castle;
    *buffer = *src.state;
    // Only the current record is copied, into `buffer`, which becomes a self-linked root.
    buffer->previous = buffer;
    dst.stateBase = dst.state = buffer;
    // History is copied only as far back as the fifty-move counter reaches, capped below the ring
    // size, which covers what repeats reads; rule50 20 at ply 30 copies plies 10 to 29.
    int back = src.state->rule50;
    if (back > KEY_HISTORY_SIZE - 1) back = KEY_HISTORY_SIZE - 1;
    for (int p = src.ply - back; p < src.ply; ++p) key_history_at(dst, p) = key_history_at(src, p);
}

// Used in set-up: updates the current record's key, sums, material key, phase and material, but
// not lists, colour counts, the pawn key or bishop bits.
void add_piece(Position& pos, u32 piece, int square) {
    PositionState& st = *pos.state;
    const u32 colour = piece_colour(piece);
    pos.board[square] = piece;
    pos.pieces[piece] |= square_bb(square);
    pos.pieces[colour] |= square_bb(square);
    st.key ^= zobrist_psq[piece][square];
    st.psq += psq_table[piece][square];
    ++pos.count[piece];
    st.materialKey ^= low_key(piece, pos.count[piece]);
    st.phaseWeight += phase_weight_of[piece];
    st.material[colour] += piece_value[piece];
}

void remove_piece(Position& pos, u32 piece, int square) {
    PositionState& st = *pos.state;
    // Inverse of add_piece, which likewise leaves lists and colour counts alone.
    lift_piece(pos, st, piece, square, st.key);
    st.phaseWeight -= phase_weight_of[piece];
    st.material[piece_colour(piece)] -= piece_value[piece];
}

void list_add(Position& pos, u32 piece, int square) {
    // The slot follows the pieces of this code already listed, so call it before raising the
    // count; code 7 with one listed gives 1 + 11 + 1 = 13.
    const int i = list_base(piece) + pos.count[piece];
    pos.pieceList[i] = static_cast<i8>(square);
    pos.listIndex[square] = static_cast<u8>(i);
}

void list_remove(Position& pos, int square) {
    // Slot 0 marks an unlisted piece. Later entries shift down one, keeping their order and
    // indices, until the negative end mark has been copied.
    int i = pos.listIndex[square];
    if (i == 0) return;
    for (;; ++i) {
        const i8 next = pos.pieceList[i + 1];
        pos.pieceList[i] = next;
        if (next < 0) break;
        pos.listIndex[next] = static_cast<u8>(i);
    }
}

void set_key_prefetch(KeyPrefetch prefetch) { key_prefetch.store(prefetch, std::memory_order_relaxed); }

void do_move(Position& pos, Move m, PositionState& st) {
    u64 key = push_state(pos, st);
    st.move = m;
    const int from = move_from(m), to = move_to(m);
    const u32 piece = move_piece(m);
    // A right survives only if the masks of neither square clear it; changed rights toggle both
    // keys through one term indexed by the changed bits.
    const u32 rights = st.castling & pos.castle.rights_mask[from] & pos.castle.rights_mask[to];
    if (rights != st.castling) {
        key ^= zobrist_castle[st.castling ^ rights];
        st.pawnKey ^= zobrist_castle[st.castling ^ rights];
        st.castling = rights;
    }
    const u64 delta = zobrist_psq[piece][from] ^ zobrist_psq[piece][to];
    // Promotion is tested first, so capturing promotions also go to make_promotion.
    if (move_promotion(m))
        make_promotion(pos, st, m, key);
    else if (move_is_castle(m))
        make_castle(pos, st, m, key);
    else if (move_is_ep(m))
        make_en_passant(pos, st, m, key, delta);
    else
        make_plain(pos, st, m, key, delta);
    st.key = key;
    prefetch_key(key);
    finish_occupancy(pos);
    swap_sides(pos);
    st.flags = 0;
    // Flags start clear; a draw by rule marks the record decided, with the draw score for the new
    // side to move.
    if (draw_by_rule(pos, st)) {
        st.flags = FLAG_DRAW | FLAG_DECIDED;
        st.eval = -draw_value[pos.sideToMove];
    }
}

void undo_move(Position& pos, Move m) {
    // Popping the record brings back keys, sums, material, castling, en passant and the counter,
    // so below only the board, bitboards, counts, lists and king square are restored.
    pos.state = pos.state->previous;
    --pos.ply;
    --pos.searchPly;
    swap_sides(pos);
    const int from = move_from(m), to = move_to(m);
    const u32 piece = move_piece(m), captured = move_captured(m), q = move_promotion(m);
    const u32 us = pos.sideToMove, them = pos.otherSide;
    pos.board[from] = piece;
    const Bitboard fromTo = square_bb(from) | square_bb(to);
    if (q) {
        // The promoted piece leaves its counts and list before restore_capture re-lists any
        // captured piece at `to`.
        --pos.count[q];
        --pos.count[us];
        pos.pieces[q] ^= square_bb(to);
        pos.pieces[us] ^= square_bb(to);
        list_remove(pos, to);
        pos.board[to] = 0;
        pos.pieces[piece] |= square_bb(from);
        pos.pieces[us] |= square_bb(from);
        ++pos.count[piece];
        pos.listIndex[from] = 0;
        if (captured) restore_capture(pos, captured, to, them);
    } else if (move_is_castle(m)) {
        const CastleRecord& cr = pos.castle.record[us * 2 + (to < from ? 1 : 0)];
        // Targets are cleared before the old squares are written, as they may overlap.
        pos.board[cr.kingTarget] = 0;
        pos.board[cr.rookTarget] = 0;
        pos.board[to] = static_cast<u32>(cr.rookCode);
        pos.board[from] = piece;
        pos.kingSquare[us] = static_cast<u32>(from);
        pos.pieces[piece] ^= cr.kingMask;
        pos.pieces[cr.rookCode] ^= cr.rookMask;
        pos.pieces[us] ^= cr.kingMask ^ cr.rookMask;
        const u8 i = pos.listIndex[cr.rookTarget];
        pos.listIndex[to] = i;
        pos.pieceList[i] = static_cast<i8>(to);
        pos.listIndex[from] = 0;
    } else if (move_is_ep(m)) {
        pos.board[to] = 0;
        pos.pieces[piece] ^= fromTo;
        pos.pieces[us] ^= fromTo;
        const int capSq = to - pawn_push(us);
        const u32 cap = piece ^ 1;
        pos.board[capSq] = cap;
        pos.pieces[cap] |= square_bb(capSq);
        pos.pieces[them] |= square_bb(capSq);
        ++pos.count[cap];
        pos.listIndex[capSq] = 0;
        pos.listIndex[from] = 0;
    } else {
        pos.pieces[piece] ^= fromTo;
        pos.pieces[us] ^= fromTo;
        // list_move runs before restore_capture, which then gives `to` the captured piece's own
        // index.
        list_move(pos, to, from);
        pos.board[to] = 0;
        if (captured) restore_capture(pos, captured, to, them);
        if (piece_type(piece) == KING) pos.kingSquare[us] = static_cast<u32>(from);
    }
    finish_occupancy(pos);
}

void do_null_move(Position& pos, PositionState& st) {
    PositionState& prev = *pos.state;
    u64 key = push_state(pos, st);
    st.move = 0;
    // A null move only changes side, so the key is the complement of the one push_state left.
    st.key = ~key;
    prefetch_key(st.key);
    // These fields lie after the copied block; with no piece moved, the previous record's values
    // still hold.
    st.positional = prev.positional;
    st.phase = prev.phase;
    st.lazyCount = prev.lazyCount;
    st.flags = prev.flags;
    st.tempo = prev.tempo;
    st.attacked[0] = prev.attacked[0];
    st.attacked[1] = prev.attacked[1];
    st.blockers[0] = prev.blockers[0];
    st.blockers[1] = prev.blockers[1];
    st.evalAlert[0] = prev.evalAlert[0];
    st.evalAlert[1] = prev.evalAlert[1];
    // sliderBehind is read only for blocker squares, so it is copied only when there are blockers.
    if (prev.blockers[0] | prev.blockers[1]) std::memcpy(st.sliderBehind, prev.sliderBehind, sizeof st.sliderBehind);
    st.checkers = 0;
    // The previous score plus its tempo, negated for the other side.
    st.eval = -(prev.eval + prev.tempo);
    swap_sides(pos);
    if (draw_by_rule(pos, st)) {
        st.flags |= FLAG_DRAW | FLAG_DECIDED;
        st.eval = -draw_value[pos.sideToMove];
    }
}

void undo_null_move(Position& pos) {
    // Nothing on the board changed, so popping the record and swapping sides restores everything.
    pos.state = pos.state->previous;
    --pos.ply;
    --pos.searchPly;
    swap_sides(pos);
}

// Applies to the current record the same rules do_move applies.
bool is_draw(const Position& pos) { return draw_by_rule(pos, *pos.state); }

}  // namespace pelmoth
