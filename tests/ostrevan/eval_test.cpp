// The evaluation: material table figures, piece terms, the endgame rules and
// colour symmetry.
#include "ostrevan_test_util.h"

#include "material.h"
#include "psqt.h"

namespace {

using namespace ostrevan_test;

int index_of(int Q, int R, int B, int N, int P) { return Q * 243 + R * 81 + B * 27 + N * 9 + P; }

TEST(Material, TableFigures) {
    init_tables();
    const material_entry& bare = material_lookup(0, 0);
    EXPECT_EQ(bare.score, 0);
    EXPECT_EQ(bare.phase, 0);
    EXPECT_EQ(bare.scale[WHITE], 100);
    EXPECT_EQ(bare.scale[BLACK], 100);
    EXPECT_EQ(bare.special[WHITE], 0);

    const material_entry& kp = material_lookup(index_of(0, 0, 0, 0, 1), 0);
    EXPECT_EQ(kp.score, 125);
    EXPECT_EQ(kp.special[WHITE], 1);
    EXPECT_EQ(kp.scale[BLACK], 100);
    const material_entry& kp_black = material_lookup(0, index_of(0, 0, 0, 0, 1));
    EXPECT_EQ(kp_black.score, -125);
    EXPECT_EQ(kp_black.special[BLACK], 1);

    const material_entry& kbn = material_lookup(index_of(0, 0, 1, 1, 0), 0);
    EXPECT_EQ(kbn.score, 705);
    EXPECT_EQ(kbn.special[WHITE], 7);
    EXPECT_EQ(kbn.phase, 0);

    const material_entry& kq = material_lookup(index_of(1, 0, 0, 0, 0), 0);
    EXPECT_EQ(kq.score, 1200);
    EXPECT_EQ(kq.special[WHITE], 14);

    const material_entry& rooks = material_lookup(index_of(0, 1, 0, 0, 3), index_of(0, 1, 0, 0, 2));
    EXPECT_EQ(rooks.special[WHITE], 2);
    EXPECT_EQ(rooks.special[BLACK], 2);

    const material_entry& full = material_lookup(index_of(1, 2, 2, 2, 8), index_of(1, 2, 2, 2, 8));
    EXPECT_EQ(full.phase, 32);
    EXPECT_EQ(full.score, 0);
}

TEST(Material, PhaseAndFallback) {
    EXPECT_EQ(material_phase(8, 4, 2), 32);
    EXPECT_EQ(material_phase(0, 0, 0), 0);
    int phase = -1;
    EXPECT_EQ(material_fallback(486, 0, phase), 2 * 985);
    EXPECT_EQ(phase, 12);
    EXPECT_EQ(material_fallback(index_of(0, 1, 0, 0, 3), 486 + 9, phase), 523 + 3 * 102 - 2 * 985 - 316);
}

TEST(Evaluation, SpecialCaseRules) {
    init_tables();
    struct rule {
        const char* fen;
        int id;
        int side;
        i32 v_in, v_out, s_out;
    };
    const rule rules[] = {
        // Bishop and knight drive the king to the corner of the bishop's colour.
        {"8/8/8/8/8/8/8/k1K1BN2 w - - 0 1", 7, WHITE, 0, 350, 0},
        // Pawn on the seventh, own king next to the promotion square, whoever moves.
        {"8/1PK5/8/8/8/8/7k/8 w - - 0 1", 1, WHITE, 0, 500, 0},
        {"8/1PK5/8/8/8/8/7k/8 b - - 0 1", 1, WHITE, 0, 500, 0},
        // A rook pawn whose corner the defending king reaches first.
        {"8/1k6/8/8/P7/8/4K3/8 w - - 0 1", 1, WHITE, 200, 200, 100},
        // Queen against the c-pawn on the seventh beside its king.
        {"7K/8/6Q1/8/8/8/1kp5/8 w - - 0 1", 13, WHITE, 1000, 200, 100},
        // Mop-up: the bare king on a corner, the kings three squares apart.
        {"k7/8/8/3K4/8/8/8/7Q w - - 0 1", 14, WHITE, 0, 150 + 10 * (7 - 3), 0},
    };
    for (const rule& r : rules) {
        position p = from_fen(r.fen);
        eval_info ei;
        evaluate_uncached(p, ei);
        i32 V = r.v_in, S = 0;
        eval_special_case(r.id, p, r.side, V, S, ei);
        EXPECT_EQ(V, r.v_out) << r.fen;
        EXPECT_EQ(S, r.s_out) << r.fen;
    }
}

TEST(Evaluation, MaterialBeyondTheTableUsesTheFallback) {
    // Two queens and seven pawns against a bare king: 2 x 985 + 7 x 102 and more.
    position p = from_fen("4k3/8/8/8/8/8/PPPPPPP1/QQ2K3 w - - 0 1");
    EXPECT_GT(evaluate(p), 2 * 985 + 7 * 102 - 200);
    EXPECT_LE(evaluate(p), 32000);
}

TEST(Evaluation, ContactQueenMateCountsWhenTheAttackerMoves) {
    position w = from_fen("7k/5pp1/8/5QN1/8/8/8/6K1 w - - 0 1");
    position b = from_fen("7k/5pp1/8/5QN1/8/8/8/6K1 b - - 0 1");
    eval_info ei_w, ei_b;
    evaluate_uncached(w, ei_w);
    evaluate_uncached(b, ei_b);
    EXPECT_LT(ei_w.mid[BLACK], -9000);
    EXPECT_GT(ei_b.mid[BLACK], -9000);
    EXPECT_LT(ei_w.end[BLACK], -9000);
}

TEST(Evaluation, KnightOutpostDefendedByPawn) {
    // The same knight with its defending pawn (d4) and with a pawn elsewhere (h2):
    // three halves against one half of its middle-game square value (25).
    auto knight_terms = [](const char* fen) {
        position p = from_fen(fen);
        eval_info ei;
        evaluate_uncached(p, ei);
        ei.mid[WHITE] = ei.end[WHITE] = 0;
        eval_pieces(ei, WHITE, p);
        return ei.mid[WHITE];
    };
    init_tables();
    EXPECT_EQ(pst[WHITE][KNIGHT][make_square(4, 4)].mid, 25);
    EXPECT_EQ(knight_terms("k7/8/8/4N3/3P4/8/8/K7 w - - 0 1") - knight_terms("k7/8/8/4N3/8/8/7P/K7 w - - 0 1"),
              37 - 12);
}

TEST(Evaluation, PawnTableSizes) {
    EXPECT_TRUE(alloc_pawn_table(1));
    EXPECT_TRUE(alloc_pawn_table(32));
}

// White's score before the special cases and the draw scale.
i32 unscaled_score(const position& p, const eval_info& ei) {
    int phase = 0;
    const i32 material = p.material[WHITE] < MATERIAL_INDEXES && p.material[BLACK] < MATERIAL_INDEXES
                             ? material_lookup(p.material[WHITE], p.material[BLACK]).score
                             : material_fallback(p.material[WHITE], p.material[BLACK], phase);
    return material + ((ei.end[WHITE] - ei.end[BLACK]) * (32 - ei.phase) + (ei.mid[WHITE] - ei.mid[BLACK]) * ei.phase) / 32;
}

// The score from the side to move's view does not depend on colour. A score
// of exactly the draw value takes White's special case and scale whichever
// colour White is, so those positions are left out.
TEST(Evaluation, ColourSymmetricOverRandomPlay) {
    init_tables();
    alloc_pawn_table(4);
    rng r(99);
    int checked = 0;
    const char* starts[] = {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                            "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "4k3/pp3ppp/8/8/8/8/PP3PPP/4K3 w - - 0 1", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"};
    for (int game = 0; game < 60; ++game) {
        position p = from_fen(starts[game % 4]);
        for (int ply = 0; ply < 100; ++ply) {
            move_list l;
            generate_legal_moves(p, l, true);
            if (!l.count) break;
            undo_record u;
            make_move(p, u, l.moves[r.next() % l.count].move);
            position m = from_fen(mirrored_fen(p).c_str());
            eval_info a, b;
            const i32 va = evaluate_uncached(p, a), vb = evaluate_uncached(m, b);
            if (unscaled_score(p, a) == draw_score[WHITE]) continue;
            ASSERT_EQ(va, vb) << write_fen(p) << " / " << write_fen(m);
            ++checked;
        }
    }
    EXPECT_GT(checked, 3000);
}

}  // namespace

namespace {

using namespace ostrevan_test;

TEST(PawnTerms, DistantPassersAgainstALoneKingDecideTheRace) {
    position p = from_fen("8/8/8/P3k2P/8/8/8/4K3 w - - 0 1");
    eval_info ei;
    evaluate_uncached(p, ei);
    EXPECT_EQ(ei.decided, 1);
    position q = from_fen("8/8/8/3Pk3/8/8/8/4K3 w - - 0 1");
    evaluate_uncached(q, ei);
    EXPECT_EQ(ei.decided, 0);
}

TEST(PawnTerms, CastlingShelterNeedsTheRight) {
    const char* with_right = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1";
    const char* without = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w Qkq - 0 1";
    alloc_pawn_table(4);
    position a = from_fen(with_right), b = from_fen(without);
    eval_info ea, eb;
    evaluate_uncached(a, ea);
    EXPECT_EQ(ea.pawn->shelter_short[WHITE], 3 + 3);   // f2 g2 h2 in the zone and in front
    evaluate_uncached(b, eb);
    EXPECT_EQ(eb.pawn->shelter_short[WHITE], 0);
    EXPECT_EQ(eb.pawn->shelter_long[WHITE], ea.pawn->shelter_long[WHITE]);
}

}  // namespace
