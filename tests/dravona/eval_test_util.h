// Helpers shared by Dravona's evaluation tests: the evaluation's own start-up
// and positions set up from FEN or as colour mirrors of another.
#pragma once

#include <gtest/gtest.h>

#include "board/attacks.h"
#include "eval/derived_tables.h"
#include "eval/endgame.h"
#include "eval/eval_tables.h"
#include "eval/params.h"
#include "search/table_memory.h"
#include "test_util.h"

namespace dravona::test {

// Default parameters, every derived table, the bitbase and empty caches
// (small ones, allocated once when start-up has not sized them).
inline void eval_ready() {
    u64 bytes = 0;
    if (!pawntab) pawntab_init(12, &bytes);
    if (!Mat_tab) mat_tab_init(12, &bytes);
    if (!Ev_tab) eval_tab_init(16, &bytes);
    for (param_row* r = paramlist; r->name; ++r) r->flag = 0;
    evp_default();
    post_loading_init();
    center_tropic_init();
    h1a8_tropic_init();
    if (!kpk_initialized) kpk_build_bbt();
    eval_tab_clear();
    mat_tab_clear();
    pawntab_clear();
}

class EvalTest : public ::testing::Test {
protected:
    void SetUp() override { eval_ready(); }
    void TearDown() override { eval_ready(); }
};

// The same position with the colours exchanged: board turned top to bottom,
// piece colours, side to move, castling rights and en-passant square swapped.
inline void mirror_into(const position_record& src, position_record* dst) {
    minipos m{};
    for (u32 sq = 0; sq < 64; ++sq) {
        const u32 p = src.board[sq];
        m.board[sq ^ 56] = static_cast<u8>(p ? (piece_kind(p) | (p & WHITE_BIT ? BLACK_BIT : WHITE_BIT)) : 0);
    }
    m.white_to_move = src.white_to_move ? 0 : 1;
    const u32 c = current_undo(src).castling;
    m.castling = ((c & CASTLE_WK) ? CASTLE_BK : 0) | ((c & CASTLE_WQ) ? CASTLE_BQ : 0) |
                 ((c & CASTLE_BK) ? CASTLE_WK : 0) | ((c & CASTLE_BQ) ? CASTLE_WQ : 0);
    const u32 ep = current_undo(src).ep_sq;
    m.ep_sq = ep == NO_SQ ? NO_SQ : (ep ^ 56);
    position_clear(dst);
    position_import_mini(&m, dst);
    build_allinfo(dst);
    position_setcheckinfo(dst);
}

}  // namespace dravona::test
