// Checks of a position record against what it should hold when derived from
// scratch, and comparison of two records' states.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/zobrist.h"
#include "test_util.h"

namespace dravona::test {

// Key, pawn key and signature computed from the board alone.
inline u64 key_from_scratch(const position_record& pos) {
    u64 k = 0;
    for (u32 sq = 0; sq < 64; ++sq)
        if (pos.board[sq]) k ^= hash_piece[hash_piece_index(pos.board[sq])][sq];
    const undo_entry& u = current_undo(pos);
    k ^= hash_dynamic[hash_dynamic_index(u.ep_sq, u.castling)];
    return pos.white_to_move ? k : ~k;
}

inline void expect_consistent(position_record* pos) {
    position_record copy;
    std::memcpy(static_cast<void*>(&copy), pos, sizeof copy);
    build_allinfo(&copy);   // pieces and attack sets from the board
    ASSERT_EQ(std::memcmp(copy.pieces, pos->pieces, sizeof copy.pieces), 0);
    ASSERT_EQ(pos->key, key_from_scratch(*pos));
    u64 pk;
    hashpawn_set(&pk, pos->board);
    ASSERT_EQ(pos->pawn_key, pk);
    ASSERT_EQ(pos->material_sig, create_material_signature(*pos));
    ASSERT_EQ(current_undo(*pos).in_check, static_cast<u32>(incheck_expensive(&copy)));
    ASSERT_EQ(left_incheck_expensive(&copy), 0);
    const repetinfo& r = pos->repetinfo;
    ASSERT_GE(r.n, 1u);
    ASSERT_EQ(r.lo[r.n - 1], static_cast<u32>(pos->key));
    ASSERT_EQ(r.hi[r.n - 1], static_cast<u32>(pos->key >> 32));
    if (pos->threat_valid) {
        ASSERT_EQ(std::memcmp(copy.threat_bb, pos->threat_bb, sizeof copy.threat_bb), 0);
    }
}

// Whole records compared, after copying over the parts that are scratch by
// design: the ray caches, undo entries above the top, repetition keys past
// the count, and the saved fingerprints of the current entry (written by the
// next make).
inline ::testing::AssertionResult same_state(const position_record& before, const position_record& after) {
    position_record a;
    std::memcpy(static_cast<void*>(&a), &before, sizeof a);
    std::memcpy(a.ray_cache, after.ray_cache, sizeof a.ray_cache);
    std::memcpy(a.queen_ray_cache, after.queen_ray_cache, sizeof a.queen_ray_cache);
    for (i32 i = a.undo_top + 1; i < static_cast<i32>(UNDO_ENTRIES); ++i) a.undo[i] = after.undo[i];
    a.undo[a.undo_top].key = after.undo[a.undo_top].key;
    a.undo[a.undo_top].pawn_key = after.undo[a.undo_top].pawn_key;
    a.undo[a.undo_top].material_sig = after.undo[a.undo_top].material_sig;
    for (u32 i = a.repetinfo.n; i < REPETINFO_KEYS; ++i) {
        a.repetinfo.lo[i] = after.repetinfo.lo[i];
        a.repetinfo.hi[i] = after.repetinfo.hi[i];
    }
    for (u32 side = 0; side < 2; ++side) {   // list slots past the end mark are scratch
        threat_bb& t = a.threat_bb[side];
        for (u32 i = t.count; i < THREAT_SLOTS; ++i) {
            if (i > t.count) t.sq[i] = after.threat_bb[side].sq[i];
            t.att[i] = after.threat_bb[side].att[i];
        }
    }
    if (!before.threat_valid || !after.threat_valid) {
        std::memcpy(a.threat_bb, after.threat_bb, sizeof a.threat_bb);
        a.threat_valid = after.threat_valid;
    }
    if (std::memcmp(&a, &after, sizeof a) == 0) return ::testing::AssertionSuccess();
    auto f = ::testing::AssertionFailure() << "records differ:";
    if (std::memcmp(a.board, after.board, 64)) f << " board";
    if (std::memcmp(a.pieces, after.pieces, sizeof a.pieces)) f << " pieces";
    if (a.key != after.key) f << " key";
    if (a.pawn_key != after.pawn_key) f << " pawn_key";
    if (a.material_sig != after.material_sig) f << " signature";
    if (a.undo_top != after.undo_top) f << " undo_top";
    if (std::memcmp(a.undo, after.undo, sizeof a.undo)) f << " undo";
    if (std::memcmp(&a.repetinfo, &after.repetinfo, sizeof a.repetinfo)) f << " repetinfo";
    if (a.ply != after.ply || a.white_to_move != after.white_to_move) f << " side/ply";
    if (std::memcmp(a.threat_bb, after.threat_bb, sizeof a.threat_bb) || a.threat_valid != after.threat_valid)
        f << " attack sets";
    return f;
}

// The legal moves of the side to move, found with the generators and the
// cheap legality tests.
inline std::vector<u32> legal_moves(position_record* pos) {
    u32 moves[GEN_MOVES_MAX];
    u32* end = generate_plain(moves, pos);
    std::vector<u32> out;
    for (u32* m = moves; m < end; ++m)
        if (makemovepseudo_verify(pos, *m)) {
            out.push_back(*m);
            lazy_unmakemove(pos, *m);
        }
    return out;
}

}  // namespace dravona::test
