/*
 * Checks the engine's king-and-pawn-against-king bitbase against a small retrograde solver built
 * inside the test, then checks the KPK recogniser's scores on a few set positions. The solver
 * marks every legal placement of the White king, pawn, Black king and side to move as UNKNOWN. It
 * then repeats full passes, turning entries into WIN until a pass changes nothing. White to move
 * needs one move into a win; Black to move loses only if every legal move does. The bitbase test
 * compares each legal entry with kpk_isawin, both as given and with colours swapped.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "board/geometry.h"
#include "eval/endgame.h"
#include "eval/material.h"
#include "eval_test_util.h"

namespace dravona {
namespace {

// A plain retrograde solver of king and pawn against king, written from the
// rules of chess alone: White has the pawn; a promotion (to queen or rook)
// wins unless the new piece is taken at once or the lone king is stalemated.
class KpkSolver {
public:
    // Entries the constructor never touches stay ILLEGAL, including the pawn's first and last
    // rank. UNKNOWN entries left after the passes are not wins, because win() reports only WIN.
    enum : u8 { ILLEGAL = 0, UNKNOWN = 1, WIN = 2 };

    // One byte per (wk, p, bk, stm): 64*64*64*2 = 524288 entries, laid out by idx.
    KpkSolver() : v_(64 * 64 * 64 * 2, ILLEGAL) {
        for (u32 wk = 0; wk < 64; ++wk)
            for (u32 p = 8; p < 56; ++p)
                for (u32 bk = 0; bk < 64; ++bk)
                    for (u32 stm = 0; stm < 2; ++stm)
                        if (legal(wk, p, bk, stm)) at(wk, p, bk, stm) = UNKNOWN;
        // Each pass can only turn UNKNOWN into WIN, so the loop ends once a whole pass finds
        // nothing new. A WIN set earlier in the same pass may already be read later in it.
        for (bool changed = true; changed;) {
            changed = false;
            for (u32 wk = 0; wk < 64; ++wk)
                for (u32 p = 8; p < 56; ++p)
                    for (u32 bk = 0; bk < 64; ++bk)
                        for (u32 stm = 0; stm < 2; ++stm) {
                            u8& x = at(wk, p, bk, stm);
                            if (x != UNKNOWN) continue;
                            // stm 0 is White to move: one winning move suffices. stm 1 is Black to
                            // move: every Black reply must lose.
                            if (stm == 0 ? white_wins(wk, p, bk) : black_loses(wk, p, bk)) {
                                x = WIN;
                                changed = true;
                            }
                        }
        }
    }

    // With White to move, the Black king may not stand on a square the pawn attacks, since Black
    // would be in check while it is not his turn.
    bool legal(u32 wk, u32 p, u32 bk, u32 stm) const {
        if (wk == p || bk == p || wk == bk || near(wk, bk)) return false;
        return !(stm == 0 && pawn_hits(p, bk));
    }
    bool win(u32 wk, u32 p, u32 bk, u32 stm) const { return v_[idx(wk, p, bk, stm)] == WIN; }

private:
    std::vector<u8> v_;

    // Example: wk 4, p 12, bk 60, stm 1 gives ((4*64+12)*64+60)*2+1 = 34425.
    static u32 idx(u32 wk, u32 p, u32 bk, u32 stm) { return ((wk * 64 + p) * 64 + bk) * 2 + stm; }
    u8& at(u32 wk, u32 p, u32 bk, u32 stm) { return v_[idx(wk, p, bk, stm)]; }
    static bool near(u32 a, u32 b) { return (Reach[KING][a] >> b) & 1; }
    static bool pawn_hits(u32 p, u32 sq) { return (Reach[1][p] >> sq) & 1; }

    // s is the square the pawn reaches. If the Black king touches s and the White king does not
    // guard it, the piece is lost. Otherwise a queen is tried, then a rook, with the White king as
    // the only blocker of the new piece's lines. Either piece counts as a win if Black still has a
    // legal move or is in check with none. So only stalemate by both pieces fails.
    bool promotion_wins(u32 wk, u32 s, u32 bk) const {
        if (near(bk, s) && !near(wk, s)) return false;   // the new piece is taken
        for (u32 kind : {QUEEN, ROOK}) {
            const u64 hits = (kind == QUEEN ? Q_attacks(s, sq_bit(wk)) : R_attacks(s, sq_bit(wk)));
            bool can_move = false;
            for (u64 m = Reach[KING][bk]; m; m &= m - 1) {
                const u32 to = bitscan(m);
                if (to == wk || near(to, wk)) continue;
                // Stepping onto s captures the new piece, which is allowed unless the White king
                // guards s. Other squares are barred when the new piece attacks them.
                if (to == s ? near(wk, s) : ((hits >> to) & 1)) continue;
                can_move = true;
            }
            if (can_move || ((hits >> bk) & 1)) return true;   // play goes on, or mate
        }
        return false;
    }

    // King moves are tried first: a square beside the Black king or on the pawn is refused. Then
    // the pawn's single push, and the double push from the second rank.
    bool white_wins(u32 wk, u32 p, u32 bk) const {
        for (u64 m = Reach[KING][wk]; m; m &= m - 1) {
            const u32 to = bitscan(m);
            if (to == p || near(to, bk)) continue;
            if (v_[idx(to, p, bk, 1)] == WIN) return true;
        }
        const u32 one = p + 8;
        // A blocked single push also rules out the double push, so returning here skips both.
        if (one == wk || one == bk) return false;
        // Pushes onto the last rank go to promotion_wins, because the table holds no entries with
        // the pawn there.
        if (one >= 56) return promotion_wins(wk, one, bk);
        if (v_[idx(wk, one, bk, 1)] == WIN) return true;
        const u32 two = p + 16;
        // Example: p 12 gives two 28, allowed only if neither king stands on 20 or 28.
        return p < 16 && two != wk && two != bk && v_[idx(wk, two, bk, 1)] == WIN;
    }

    // Black loses only if he has at least one legal move and every one of them leads to a WIN with
    // White to move, or if he has no move while in check.
    bool black_loses(u32 wk, u32 p, u32 bk) const {
        bool any = false;
        for (u64 m = Reach[KING][bk]; m; m &= m - 1) {
            const u32 to = bitscan(m);
            if (to == wk || near(to, wk) || pawn_hits(p, to)) continue;
            // Since squares next to the White king were skipped above, reaching the pawn's square
            // means the pawn is unguarded and Black takes it: a draw.
            if (to == p) return false;   // the pawn falls
            any = true;
            if (v_[idx(wk, p, to, 0)] != WIN) return false;
        }
        return any || pawn_hits(p, bk);   // no move: mate wins, stalemate does not
    }
};

class Kpk : public test::EvalTest {};

TEST_F(Kpk, BitbaseAgreesWithAnIndependentSolver) {
    // The bitbase must already be built; without it every lookup below would be compared against
    // an empty table.
    ASSERT_EQ(kpk_initialized, 1);
    // Static, so the solver's passes run once per process.
    static const KpkSolver solver;
    u32 checked = 0, wrong = 0;
    for (u32 wk = 0; wk < 64; ++wk)
        for (u32 p = 8; p < 56; ++p)
            for (u32 bk = 0; bk < 64; ++bk)
                for (u32 stm = 0; stm < 2; ++stm) {
                    if (!solver.legal(wk, p, bk, stm)) continue;
                    ++checked;
                    const bool expected = solver.win(wk, p, bk, stm);
                    // White with the pawn, and the same seen from Black.
                    const bool white = kpk_isawin(0, wk, p, bk, stm);
                    // ^56 flips the rank and keeps the file, and stm ^ 1 swaps the mover. The same
                    // position with Black holding the pawn must give the same answer.
                    const bool black = kpk_isawin(1, wk ^ 56, p ^ 56, bk ^ 56, stm ^ 1);
                    if (white != expected || black != expected) {
                        // Only the first ten mismatches are printed; the final count reports all
                        // of them.
                        if (++wrong <= 10)
                            ADD_FAILURE() << "wk " << wk << " p " << p << " bk " << bk << " stm " << stm
                                          << " solver " << expected << " bitbase " << white << "/" << black;
                    }
                }
    EXPECT_EQ(wrong, 0u) << "of " << checked;
}

// po_is_kpk returns 1 for king and pawn against king and writes a score from the side to move's
// view.
TEST_F(Kpk, WorkedPositions) {
    struct Case {
        const char* fen;
        i32 score;   // side to move's view
    };
    const i32 rook = ROOK_VALUE;
    const Case cases[] = {
        {"2k5/2P5/2K5/8/8/8/8/8 b - - 0 1", 0},                  // stalemate entry
        {"8/2P5/2K1k3/8/8/8/8/8 w - - 0 1", rook + 32 * 6},
        {"8/8/3k4/3P4/8/8/8/6K1 w - - 0 1", 0},                  // king in front of the pawn
        {"8/8/3k4/3P4/8/8/8/6K1 b - - 0 1", 0},
        {"8/8/8/8/8/1k6/3p4/5K2 b - - 0 1", rook + 32 * 6},       // Black's pawn on d2 queens
        {"8/8/8/8/8/1k6/3p4/5K2 w - - 0 1", -(rook + 32 * 6)},
        {"8/8/2P5/8/k7/8/8/7K w - - 0 1", rook + 160},            // runs out of the square
    };
    for (const Case& c : cases) {
        test::Record r;
        ASSERT_TRUE(test::load(&r.pos, c.fen));
        // Preset to 12345 so that a score left unwritten fails the comparison.
        i32 s = 12345;
        ASSERT_EQ(po_is_kpk(&r.pos, &s), 1) << c.fen;
        EXPECT_EQ(s, c.score) << c.fen;
    }
    test::Record r;
    // The added knight takes the position out of king and pawn against king, so the recogniser
    // must decline.
    ASSERT_TRUE(test::load(&r.pos, "8/8/2P5/8/k7/8/8/6NK w - - 0 1"));
    i32 s = 0;
    EXPECT_EQ(po_is_kpk(&r.pos, &s), 0);
}

}  // namespace
}  // namespace dravona
