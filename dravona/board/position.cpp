/*
 * Manages the life of the position record and rebuilds its derived data. position_init zeroes the
 * record, allocates its move stack and marks the caches empty. position_clear resets the board and
 * per-game state but keeps the stack, and position_done frees the stack. position_mirror copies
 * one record into another while the destination keeps its own stack and thread id.
 * position_import_mini rebuilds piece sets, hash keys, the material signature and the repetition
 * list from a bare board, after dropping castling rights and en-passant squares the board cannot
 * back; build_allinfo and position_setcheckinfo then derive attack sets and check state.
 */
#include "board/position.h"

#include <cstring>
#include <new>

#include "board/attacks.h"
#include "board/geometry.h"
#include "board/zobrist.h"

namespace dravona {

// An all-ones key marks a pawn-entry copy as empty, and pawn_entry_last points back at the first
// copy.
static void pawn_entries_mark_empty(position_record* pos) {
    for (pawntab_entry& e : pos->pawn_entry_copy) e.key = ~u64{0};
    pos->pawn_entry_last = 0;
}

int position_init(position_record* pos, i32 thread_id) {
    // Zeroing the whole record first gives every field not set below a zero start.
    std::memset(static_cast<void*>(pos), 0, sizeof *pos);
    // With nothrow, a failed allocation leaves a null pointer; position_clear then skips the stack
    // setup and the return value reports it.
    pos->move_stack = new (std::nothrow) ::dravona::move_stack;
    position_clear(pos);
    // An all-zero copy would match the pawn key 0 of a position without pawns.
    pawn_entries_mark_empty(pos);
    // An empty ray with all-ones blockers differs from any real occupancy on every square of
    // Sq_noblockers, so the exchange code recomputes each line on its first use.
    for (auto& sq : pos->ray_cache)
        for (ray_pair& p : sq) p = {0, ~u64{0}};
    for (ray_pair& p : pos->queen_ray_cache) p = {0, ~u64{0}};
    pos->root_flag = 0;
    pos->root_alpha = -32161;
    pos->root_beta = 32161;
    pos->current_ev = -32161;
    pos->thread_id = thread_id;
    pos->split_index = 0;
    // 1 when the move stack was allocated, 0 otherwise; the rest of the record is set up in both
    // cases.
    return pos->move_stack != nullptr;
}

// Resets board, keys, side, ply and the undo stack to a single entry with no en-passant square and
// no rights; the piece sets are left as they were until pieces_rebuild runs.
void position_clear(position_record* pos) {
    std::memset(pos->board, 0, sizeof pos->board);
    pos->key = 0;
    pos->ply = 0;
    pos->white_to_move = 0;
    pos->null_flag = 0;
    pos->repetinfo.n = 0;
    pos->material_sig = 0;
    pos->undo_top = 0;
    undo_entry& u = pos->undo[0];
    u.in_check = 0;
    u.last_move = 0;
    u.ep_sq = NO_SQ;
    u.castling = 0;
    u.rev_count = 0;
    pos->rootlist = nullptr;
    pos->threat_valid = 0;
    if (pos->move_stack) move_stack_setup(pos->move_stack);
    pawn_entries_mark_empty(pos);
}

void position_done(position_record* pos) {
    position_clear(pos);
    // The record can afterwards be set up again with position_init.
    delete pos->move_stack;
    pos->move_stack = nullptr;
}

void position_mirror(const position_record* src, position_record* dst) {
    if (src == dst) return;
    ::dravona::move_stack* ms = dst->move_stack;
    const i32 thread = dst->thread_id;
    *dst = *src;
    dst->move_stack = ms;
    dst->thread_id = thread;
    dst->rootlist = nullptr;
    // The stack contents are copied only when both stacks exist; otherwise the destination's stack
    // is reset.
    if (ms && src->move_stack) move_stack_copy(ms, src->move_stack);
    else if (ms) move_stack_setup(ms);
}

int position_init_new(position_record* pos, const char* fen) {
    int error = 0;
    position_init(pos, 0);
    position_clear(pos);
    // On failure position_done runs, so the record is left without a move stack.
    int ok = position_load_FEN(fen, pos, &error);
    if (ok) {
        build_allinfo(pos);
        position_setcheckinfo(pos);
    } else {
        position_done(pos);
    }
    std::memset(pos->null_threat, 0, sizeof pos->null_threat);
    return ok;
}

void repetinfo_add(repetinfo* r, u64 key) {
    if (r->n >= REPETINFO_KEYS) return;   // the makes never let it fill up
    // The key is stored as two 32-bit halves in parallel arrays; once REPETINFO_KEYS are held,
    // further keys are dropped.
    r->lo[r->n] = hk_lo(key);
    r->hi[r->n] = hk_hi(key);
    r->n += 1;
}

// Each occupied square adds its bit to the bitboard of its kind and to bb[7], and raises the kind
// count and men; king_sq takes the last king found.
void pieces_rebuild(position_record* pos) {
    std::memset(pos->pieces, 0, sizeof pos->pieces);
    for (u32 sq = 0; sq < 64; ++sq) {
        const u32 p = pos->board[sq];
        if (!p) continue;
        side_pieces& sp = pos->pieces[piece_side(p)];
        const u32 k = piece_kind(p);
        sp.bb[k] |= sq_bit(sq);
        sp.bb[7] |= sq_bit(sq);
        sp.count[k] += 1;
        sp.men += 1;
        if (k == KING) sp.king_sq = sq;
    }
}

// An en-passant square is kept only when the capture it allows can be made:
// it lies on the rank the side to move captures onto, it is empty, the pawn
// that has just advanced two squares stands beyond it, and a pawn of the side
// to move stands beside that pawn.
bool ep_square_usable(const u8* board, u32 ep, u32 white_to_move) {
    if (ep >= 64) return false;
    const u32 rank = sq_rank(ep);
    u32 pushed, capturer, pushed_pawn;
    // Rank index 5 is the sixth rank, so the pawn that was pushed stands one rank lower: for an
    // en-passant square on e6 that is e5, and White's capturer must stand on d5 or f5.
    if (rank == 5 && white_to_move) {
        pushed = ep - 8;
        capturer = WHITE_BIT | PAWN;
        pushed_pawn = BLACK_BIT | PAWN;
    } else if (rank == 2 && !white_to_move) {
        pushed = ep + 8;
        capturer = BLACK_BIT | PAWN;
        pushed_pawn = WHITE_BIT | PAWN;
    } else {
        return false;
    }
    // The file checks keep pushed - 1 and pushed + 1 from wrapping onto the far edge of the
    // neighbouring rank.
    const bool beside = (sq_file(pushed) > 0 && board[pushed - 1] == capturer) ||
                        (sq_file(pushed) < 7 && board[pushed + 1] == capturer);
    return beside && board[pushed] == pushed_pawn && board[ep] == 0;
}

// Castling rights whose king and rook stand at home.
u32 castling_rights_usable(const u8* board, u32 castling) {
    const u8 wk = WHITE_BIT | KING, wr = WHITE_BIT | ROOK, bk = BLACK_BIT | KING, br = BLACK_BIT | ROOK;
    u32 ok = 0;
    if ((castling & CASTLE_WK) && board[E1] == wk && board[H1] == wr) ok |= CASTLE_WK;
    if ((castling & CASTLE_WQ) && board[E1] == wk && board[A1] == wr) ok |= CASTLE_WQ;
    if ((castling & CASTLE_BK) && board[E8] == bk && board[H8] == br) ok |= CASTLE_BK;
    if ((castling & CASTLE_BQ) && board[E8] == bk && board[A8] == br) ok |= CASTLE_BQ;
    return ok;
}

// Builds the record from the board alone: ply 1, one undo entry with both counters at zero, and
// the key computed from scratch; the check state is not set here.
u32 position_import_mini(const minipos* mini, position_record* pos) {
    std::memcpy(pos->board, mini->board, sizeof pos->board);
    pos->white_to_move = mini->white_to_move ? 1 : 0;
    pos->ply = 1;
    pos->undo_top = 0;
    undo_entry& u = pos->undo[0];
    // Rights and en-passant squares that the board cannot back would let the
    // makes move pieces that are not there; the parser refuses or drops them
    // already, this keeps every other source of a minipos as safe.
    u.castling = castling_rights_usable(pos->board, mini->castling & 0xFF);
    u.ep_sq = ep_square_usable(pos->board, mini->ep_sq, pos->white_to_move) ? mini->ep_sq : NO_SQ;
    u.rev_count = 0;
    u.last_move = 0;
    pieces_rebuild(pos);
    u64 key = 0;
    for (u32 sq = 0; sq < 64; ++sq)
        if (pos->board[sq]) key ^= hash_piece[hash_piece_index(pos->board[sq])][sq];
    key ^= hash_dynamic[hash_dynamic_index(u.ep_sq, u.castling)];
    // The side to move is folded in by complementing the whole key when Black is to move.
    pos->key = pos->white_to_move ? key : ~key;
    hashpawn_set(&pos->pawn_key, pos->board);
    pos->material_sig = create_material_signature(*pos);
    pos->repetinfo.n = 0;
    // The repetition list restarts with only this position.
    repetinfo_add(&pos->repetinfo, pos->key);
    pos->threat_valid = 0;
    return pos->material_sig;
}

void build_allinfo(position_record* pos) {
    // Piece sets are rebuilt first, then the attack sets, which are marked valid.
    pieces_rebuild(pos);
    threat_rebuild(pos);
    pos->threat_valid = 1;
}

u32 position_setcheckinfo(position_record* pos) {
    u32 c = static_cast<u32>(incheck_expensive(pos));
    // Stored in the current undo entry, so position_isincheck reads it without recomputing.
    current_undo(*pos).in_check = c;
    return c;
}

u32 position_isincheck(const position_record* pos) { return current_undo(*pos).in_check; }

void position_setplyclock(position_record* pos, i64 n) {
    // Only the low 16 bits are kept: 70000 becomes 4464.
    current_undo(*pos).rev_count = static_cast<u32>(n) & 0xFFFF;
}

u32 position_men_count(const position_record* pos) {
    // Starts at 2 for the two kings, since only pawn through queen counts are added.
    u32 n = 2;
    for (const side_pieces& sp : pos->pieces)
        for (u32 k = PAWN; k <= QUEEN; ++k) n += sp.count[k];
    return n;
}

void position_hist_flatten(position_record* pos) {
    // The current entry moves to slot 0 and the earlier entries are dropped, so moves can no
    // longer be taken back past this point; earlier positions also stop counting as repetitions.
    pos->undo[0] = current_undo(*pos);
    pos->undo_top = 0;
    pos->repetinfo.n = 0;
    repetinfo_add(&pos->repetinfo, pos->key);
}

}  // namespace dravona
