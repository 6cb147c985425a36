/*
 * Tests the position record and its helpers: the move stack that nests lists inside one entry
 * array, setting up, clearing, copying and flattening a record, and the per-side attack sets. Each
 * test builds a fresh Record from the test utilities, usually loads a FEN, and checks fields
 * directly. The move-stack tests trace how reserve, resize and release move the list marks. The
 * attack tests compare the cached threat sets with a separate square-by-square walk that uses
 * attackedby.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "board/attacks.h"
#include "board/geometry.h"
#include "base/counters.h"
#include "test_util.h"

namespace dravona {
namespace {

using test::bb_of;
using test::Record;

TEST(MoveStack, NestedLists) {
    Record r;
    move_stack* ms = r->move_stack;
    ASSERT_NE(ms, nullptr);
    EXPECT_EQ(ms->lists, 0u);
    // The first list starts at the array's base; a second reserve, even of zero entries, opens a
    // list whose mark sits right after the first list's 10 entries.
    move_entry* a = reserve_mvmem(ms, 10);
    EXPECT_EQ(a, ms->entry);
    move_entry* empty = reserve_mvmem(ms, 0);
    EXPECT_EQ(empty, ms->entry + 10);
    EXPECT_EQ(ms->lists, 2u);
    // Releasing drops only the top list, so list 1 and its end mark at entry + 10 stay.
    release_mvmem(ms);
    EXPECT_EQ(ms->lists, 1u);
    EXPECT_EQ(ms->mark[1], ms->entry + 10);
    // Resize changes the top list's length in place and returns its start; growing from 3 to 40
    // moves mark[1] to entry + 40, where the next reserve then begins.
    EXPECT_EQ(resize_mvmem(ms, 3), a);
    EXPECT_EQ(resize_mvmem(ms, 40), a);
    EXPECT_EQ(ms->mark[1], ms->entry + 40);
    EXPECT_EQ(reserve_mvmem(ms, 5), ms->entry + 40);
    release_mvmem(ms);
    release_mvmem(ms);
    release_mvmem(ms);   // nothing left to drop
    // Releasing with no list open leaves the count at 0 instead of going below it.
    EXPECT_EQ(ms->lists, 0u);
}

TEST(MoveStack, LimitsRefuseInsteadOfOverrunning) {
    Record r;
    move_stack* ms = r->move_stack;
    // A request larger than the whole entry array returns nullptr and opens no list.
    EXPECT_EQ(reserve_mvmem(ms, MVSTACK_ENTRIES + 1), nullptr);
    EXPECT_EQ(ms->lists, 0u);
    // With no list open there is nothing to resize, so resize returns nullptr.
    EXPECT_EQ(resize_mvmem(ms, 1), nullptr);
    for (u32 i = 0; i < MVSTACK_LISTS; ++i) ASSERT_NE(reserve_mvmem(ms, 30), nullptr);
    // Once every list slot is in use, even a zero-length reserve is refused.
    EXPECT_EQ(reserve_mvmem(ms, 0), nullptr);
    EXPECT_EQ(ms->lists, MVSTACK_LISTS);
    // The top list may grow only into what the lists below it leave: 1920 - 62 * 30 = 60 entries
    // fit, 61 do not.
    EXPECT_EQ(resize_mvmem(ms, 1920 - 62 * 30 + 1), nullptr);
    EXPECT_NE(resize_mvmem(ms, 1920 - 62 * 30), nullptr);
    // A negative length is refused as well.
    EXPECT_EQ(resize_mvmem(ms, -1), nullptr);
}

TEST(Position, InitClearAndDone) {
    Record r(7);
    EXPECT_EQ(r->thread_id, 7);
    // A fresh record starts with the root window at plus and minus 32161, and current_ev at the
    // lower end.
    EXPECT_EQ(r->root_alpha, -32161);
    EXPECT_EQ(r->root_beta, 32161);
    EXPECT_EQ(r->current_ev, -32161);
    // The caches start marked with all-ones blockers and keys.
    EXPECT_EQ(r->ray_cache[5][2].blockers, ~u64{0});
    EXPECT_EQ(r->queen_ray_cache[60].blockers, ~u64{0});
    EXPECT_EQ(r->pawn_entry_copy[0].key, ~u64{0});
    EXPECT_EQ(current_undo(r.pos).ep_sq, NO_SQ);

    ASSERT_TRUE(test::load(&r.pos, test::START_FEN));
    reserve_mvmem(r->move_stack, 12);
    r->pawn_entry_copy[1].key = 42;
    r->pawn_entry_last = 1;
    // Clearing wipes the board, key, signature, threat flag, open move lists and pawn cache copy,
    // but keeps thread_id.
    position_clear(&r.pos);
    EXPECT_EQ(r->key, 0u);
    EXPECT_EQ(r->material_sig, 0u);
    EXPECT_EQ(r->threat_valid, 0u);
    EXPECT_EQ(r->move_stack->lists, 0u);
    EXPECT_EQ(r->pawn_entry_copy[1].key, ~u64{0});
    EXPECT_EQ(r->pawn_entry_last, 0u);
    EXPECT_EQ(r->thread_id, 7);
    for (u8 b : r->board) EXPECT_EQ(b, 0);

    position_record p;
    // Returns 1 on a loadable FEN with the attack sets already built; position_done then sets the
    // move stack pointer to nullptr.
    EXPECT_EQ(position_init_new(&p, test::START_FEN), 1);
    EXPECT_EQ(p.threat_valid, 1u);
    position_done(&p);
    EXPECT_EQ(p.move_stack, nullptr);
    // On a bad FEN it returns 0 and leaves no move stack behind.
    EXPECT_EQ(position_init_new(&p, "not a fen"), 0);
    EXPECT_EQ(p.move_stack, nullptr);
}

TEST(Position, MirrorKeepsOwnStackAndThread) {
    Record src(0), dst(3);
    ASSERT_TRUE(test::load(&src.pos, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"));
    move_entry* l1 = reserve_mvmem(src->move_stack, 4);
    // Four entries in list 1 and two in list 2, so the copy must show marks at entry + 4 and entry
    // + 6.
    for (u32 i = 0; i < 4; ++i) l1[i] = {100 + i, i};
    move_entry* l2 = reserve_mvmem(src->move_stack, 2);
    l2[0] = {7, 7};
    l2[1] = {8, 8};
    int dummy;
    // A non-null rootlist in the source shows that mirroring does not carry it over; it is set
    // back to nullptr at the end, before the source record goes away.
    src->rootlist = reinterpret_cast<root_list*>(&dummy);
    move_stack* own = dst->move_stack;

    // The destination keeps its own stack pointer and thread id, takes the board, key, signature
    // and undo history, and gets the source's list contents copied into its own stack.
    position_mirror(&src.pos, &dst.pos);
    EXPECT_EQ(dst->move_stack, own);
    EXPECT_EQ(dst->thread_id, 3);
    EXPECT_EQ(dst->rootlist, nullptr);
    EXPECT_EQ(std::memcmp(dst->board, src->board, 64), 0);
    EXPECT_EQ(dst->key, src->key);
    EXPECT_EQ(dst->material_sig, src->material_sig);
    EXPECT_EQ(std::memcmp(dst->undo, src->undo, sizeof src->undo), 0);
    ASSERT_EQ(own->lists, 2u);
    EXPECT_EQ(own->mark[1], own->entry + 4);
    EXPECT_EQ(own->mark[2], own->entry + 6);
    EXPECT_EQ(own->entry[3].move, 103u);
    EXPECT_EQ(own->entry[5].move, 8u);
    src->rootlist = nullptr;
}

TEST(Position, HistoryFlatten) {
    Record r;
    ASSERT_TRUE(test::load(&r.pos, test::START_FEN));
    // A record three plies into a line.
    r->undo_top = 3;
    // After flattening, only last_move, castling and rev_count of this entry are checked.
    r->undo[3] = {1, 2, 3, 1, 0x1234, E3, 5, 9};
    r->repetinfo.n = 4;
    // Flattening moves the top undo entry down to index 0 and leaves one repetition entry: the
    // current key, low half in lo and high half in hi.
    position_hist_flatten(&r.pos);
    EXPECT_EQ(r->undo_top, 0);
    EXPECT_EQ(r->undo[0].last_move, 0x1234u);
    EXPECT_EQ(r->undo[0].castling, 5u);
    EXPECT_EQ(r->undo[0].rev_count, 9u);
    EXPECT_EQ(r->repetinfo.n, 1u);
    EXPECT_EQ(r->repetinfo.lo[0], static_cast<u32>(r->key));
    EXPECT_EQ(r->repetinfo.hi[0], static_cast<u32>(r->key >> 32));
}

// Squares attacked by a side, walked on the board with the opposing king
// taken off (so rays run through it).
u64 reference_attacks(const position_record& pos, u32 side) {
    u8 board[64];
    std::memcpy(board, pos.board, 64);
    // Taking off the other side's king lets sliders reach the squares behind it, as the cached
    // sets do for a checked king.
    board[pos.pieces[side ^ 1].king_sq] = 0;
    u64 out = 0;
    for (u32 sq = 0; sq < 64; ++sq)
        if (attackedby(board, sq, side_colour(side))) out |= sq_bit(sq);
    return out;
}

TEST(AttackSets, MatchBoardWalk) {
    const char* fens[] = {
        test::START_FEN,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1",
        "4k3/8/8/8/R3K3/8/8/8 b - - 0 1",
    };
    for (const char* fen : fens) {
        Record r;
        ASSERT_TRUE(test::load(&r.pos, fen)) << fen;
        for (u32 side = 0; side < 2; ++side) {
            const threat_bb& T = r->threat_bb[side];
            EXPECT_EQ(T.all_att, reference_attacks(r.pos, side)) << fen << " side " << side;
            EXPECT_EQ(T.pawn_att, pawn_attacks(r->pieces[side].bb[PAWN], side));
            // Listed: queens, rooks, bishops, knights, ascending within a kind, then 64.
            u32 expect_n = 0;
            for (u32 kind : {QUEEN, ROOK, BISHOP, KNIGHT})
                for (u64 b = r->pieces[side].bb[kind]; b;) {
                    const u32 sq = bitpop(b);
                    ASSERT_EQ(T.sq[expect_n], sq);
                    ++expect_n;
                }
            EXPECT_EQ(T.count, expect_n);
            EXPECT_EQ(T.sq[expect_n], NO_SQ);
        }
    }
}

TEST(AttackSets, CheckingRookRunsThroughTheKing) {
    Record r;
    ASSERT_TRUE(test::load(&r.pos, "8/8/8/8/R3k3/8/8/4K3 b - - 0 1"));
    EXPECT_EQ(position_isincheck(&r.pos), 1u);
    // F4 lies behind the king on the rook's rank, so it counts only because the king does not
    // block.
    EXPECT_TRUE(r->threat_bb[0].all_att & sq_bit(F4));   // behind the king
    EXPECT_TRUE(r->threat_bb[0].rook_att & sq_bit(H4));
    // A defended piece lies in its defender's set.
    ASSERT_TRUE(test::load(&r.pos, "4k3/8/8/8/8/8/8/R3K2R w - - 0 1"));
    // E1 holds White's own king; a rook ray includes the first occupied square, whatever its
    // colour.
    EXPECT_TRUE(r->threat_bb[0].rook_att & sq_bit(E1));
}

TEST(AttackSets, RebuildIsLazyAndCounted) {
    Record r(2);
    ASSERT_TRUE(test::load(&r.pos, test::START_FEN));
    global_counters_reset_all();
    // Loading has just built the sets, so nothing is rebuilt and the counter for thread 2 stays 0.
    update_threat_bb(&r.pos);
    EXPECT_EQ(globc[2].c[CNT_ATTACKS_REBUILT].load(), 0u);
    // With the flag cleared, incheck_expensive rebuilds once, counts it under the record's thread
    // id 2, and sets the flag again.
    r->threat_valid = 0;
    EXPECT_EQ(incheck_expensive(&r.pos), 0);
    EXPECT_EQ(globc[2].c[CNT_ATTACKS_REBUILT].load(), 1u);
    EXPECT_EQ(r->threat_valid, 1u);
    global_counters_reset_all();
}

TEST(AttackSets, OnBareBoard) {
    u8 board[64] = {};
    board[A1] = WHITE_BIT | QUEEN;
    board[D4] = BLACK_BIT | PAWN;
    EXPECT_TRUE(attackedby(board, C3, WHITE_BIT));
    EXPECT_TRUE(attackedby(board, D4, WHITE_BIT));
    // The black pawn on d4 blocks the queen's diagonal, so e5 is not reached.
    EXPECT_FALSE(attackedby(board, E5, WHITE_BIT));   // stops at the first piece
    // That pawn attacks the squares diagonally below it, c3 and e3, never c5.
    EXPECT_TRUE(attackedby(board, C3, BLACK_BIT));    // Black pawns attack downward
    EXPECT_FALSE(attackedby(board, C5, BLACK_BIT));
    board[H8] = WHITE_BIT | KNIGHT;
    EXPECT_TRUE(attackedby(board, G6, WHITE_BIT));
    // The knight on h8 does not reach a8; the queen on a1 does, up the open a-file.
    EXPECT_TRUE(attackedby(board, A8, WHITE_BIT));
    board[A5] = BLACK_BIT | ROOK;
    // A black rook on a5 now blocks that file.
    EXPECT_FALSE(attackedby(board, A8, WHITE_BIT));
}

}  // namespace
}  // namespace dravona
