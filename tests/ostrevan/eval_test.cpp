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

// Each rule run on its own, from a given running score V (White's view) and
// draw scale S, for the side whose id is used. The figures are worked by hand.
TEST(Evaluation, SpecialCaseRules) {
    init_tables();
    struct rule {
        const char* fen;
        int id;
        int side;
        i32 v_in, s_in, v_out, s_out;
    };
    const rule rules[] = {
        // 7: bishop and knight drive the king to the corner of the bishop's colour.
        {"8/8/8/8/8/8/8/k1K1BN2 w - - 0 1", 7, WHITE, 0, 0, 350, 0},
        // 1: pawn on the seventh, own king next to the promotion square, whoever moves.
        {"8/1PK5/8/8/8/8/7k/8 w - - 0 1", 1, WHITE, 0, 0, 500, 0},
        {"8/1PK5/8/8/8/8/7k/8 b - - 0 1", 1, WHITE, 0, 0, 500, 0},
        // 1 with a defending knight: the 500 and the 450 stand, the 400s are withheld.
        {"8/1KP5/8/8/8/8/8/k6n w - - 0 1", 1, WHITE, 0, 0, 500, 0},
        {"8/2P5/1K6/8/8/8/8/k6n w - - 0 1", 1, WHITE, 0, 0, 450, 0},   // king two steps from c8
        {"8/2P5/1K6/8/8/8/8/k6n b - - 0 1", 1, WHITE, 0, 0, 0, 0},     // the 400 of the race
        {"8/2P5/8/3K4/8/8/8/k6n w - - 0 1", 1, WHITE, 0, 0, 0, 0},
        {"8/2P5/8/3K4/8/8/8/k7 w - - 0 1", 1, WHITE, 0, 0, 400, 0},
        // 1: a rook pawn whose corner the defending king reaches first.
        {"8/1k6/8/8/P7/8/4K3/8 w - - 0 1", 1, WHITE, 200, 0, 200, 100},
        // 13: queen against the c-pawn on the seventh beside its king.
        {"7K/8/6Q1/8/8/8/1kp5/8 w - - 0 1", 13, WHITE, 1000, 0, 200, 100},
        // 14: mop-up, the bare king on a corner, the kings three squares apart.
        {"k7/8/8/3K4/8/8/8/7Q w - - 0 1", 14, WHITE, 0, 0, 150 + 10 * (7 - 3), 0},
        // 11: rook against knight, by the square of the knight-king distance (4).
        {"n3k3/8/8/8/8/8/8/R3K3 w - - 0 1", 11, WHITE, 0, 0, 16, -16},
        {"r3k3/8/8/8/8/8/8/N3K3 w - - 0 1", 11, BLACK, 0, 0, -16, -16},
        // 8: opposite bishops with rooks: a passed pawn and at most one pawn.
        {"3rk3/8/8/2b5/2B5/8/P7/3RK3 w - - 0 1", 8, WHITE, 100, 0, 100, 5 + 30},
        {"3rk3/p7/8/2b5/2B5/8/PP6/3RK3 w - - 0 1", 8, WHITE, 100, 0, 100, 15},
        {"3rk3/8/8/3b4/2B5/8/P7/3RK3 w - - 0 1", 8, WHITE, 100, 0, 100, 0},   // same colour
        // 9: a-pawn with the bishop that does not control a8, the king holding the corner.
        {"1k6/8/8/8/8/8/P7/2B1K3 w - - 0 1", 9, WHITE, 300, 0, 300, 100},
        {"1k6/8/8/8/8/8/P7/3BK3 w - - 0 1", 9, WHITE, 300, 0, 300, 0},
        // 10: pawn endings with an a-pawn (scale 90) or an h-pawn (95) against the enemy's.
        {"8/8/4k3/8/p3P3/P7/8/6K1 w - - 0 1", 10, WHITE, 300, 0, 300, 90},
        {"8/8/4k3/8/p3P3/P7/1K6/8 w - - 0 1", 10, WHITE, 300, 0, 300, 0},
        {"8/8/3k4/8/3P3p/7P/8/1K6 w - - 0 1", 10, WHITE, 300, 0, 300, 95},
        // 5: knight and rook pawn with the king in the corner; a defending piece
        // and a king in front of the pawn give 95.
        {"k7/P7/8/8/8/8/8/4K1N1 w - - 0 1", 5, WHITE, 300, 0, 300, 100},
        {"k7/P7/8/8/8/8/8/b3K1N1 w - - 0 1", 5, WHITE, 300, 0, 300, 95},
        {"8/3k4/8/3P4/8/8/8/b3K1N1 w - - 0 1", 5, WHITE, 300, 0, 300, 95},
        {"8/3k4/8/3P4/8/8/8/4K1N1 w - - 0 1", 5, WHITE, 300, 0, 300, 0},
        // 6: queen against rook and pawn: a pawn on the third rank, the fortress
        // with the pawn on its second rank guarding the rook, and without the guard.
        {"7k/7r/8/8/8/p7/8/3QK3 w - - 0 1", 6, WHITE, 800, 0, 200, 80},
        {"6k1/5p2/4r3/8/8/8/8/3QK3 w - - 0 1", 6, WHITE, 800, 0, 200, 95},
        {"6k1/5p2/3r4/8/8/8/8/3QK3 w - - 0 1", 6, WHITE, 800, 0, 800, 0},
        // 4: rook against the c-pawn with its king: the rook's king far away (A 7),
        // nearer (A 4), and the far case with the pawn side to move.
        {"7K/8/8/8/2k5/2p5/8/7R w - - 0 1", 4, WHITE, 400, 0, 100, 2 * 2 + 82},
        {"8/8/8/5K2/2k5/2p5/8/7R w - - 0 1", 4, WHITE, 400, 0, 200, 2 * -1 + 65},
        {"7K/8/8/8/2k5/2p5/8/7R b - - 0 1", 4, WHITE, 400, 0, 100, 2 * 3 + 82},
        // 3: opposite bishops: one bishop and one pawn; two pawns up with the
        // defending king in front of both passers, and far from them; the wrong
        // bishop for the a-pawns. Same colour: the king in front of the pawn.
        {"4k3/8/8/2b5/2B5/8/4P3/4K3 w - - 0 1", 3, WHITE, 300, 0, 300, 100},
        {"4k3/8/8/2b5/2B5/8/4PP2/4K3 w - - 0 1", 3, WHITE, 300, 0, 200, 40},
        {"k7/8/8/2b5/2B5/8/4PP2/4K3 w - - 0 1", 3, WHITE, 300, 0, 200, 10},
        {"1kb5/8/8/P7/P7/8/8/2B1K3 w - - 0 1", 3, WHITE, 300, 0, 300, 100},
        {"8/8/4k3/3b4/2B5/4P3/8/4K3 w - - 0 1", 3, WHITE, 300, 0, 300, 95},
        // 2: rook and pawn against rook: the defending king nearer the promotion
        // square; the pawn's king ahead in the race (scale halved, +100); the
        // defending king in front of the lone pawn (190, or 160 on the last rank);
        // no passer, one wing, no weak pawn (10 + 12 x 5) or one weak pawn (10 + 8 x 5).
        {"r3k3/8/8/4P3/8/8/8/K6R w - - 0 1", 2, WHITE, 300, 0, 300, 95},
        {"r7/8/4K3/4P3/8/8/k7/7R w - - 0 1", 2, WHITE, 300, 40, 400, 20},
        {"r7/7p/3k4/8/3P4/8/8/4K2R w - - 0 1", 2, WHITE, 300, 0, 300, 190},
        {"r2k4/7p/8/8/3P4/8/8/4K2R w - - 0 1", 2, WHITE, 300, 0, 300, 160},
        {"r5k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 2, WHITE, 300, 0, 300, 70},
        {"r5k1/5p2/7p/8/8/8/5PPP/R5K1 w - - 0 1", 2, WHITE, 300, 0, 300, 50},
    };
    for (const rule& r : rules) {
        position p = from_fen(r.fen);
        eval_info ei;
        evaluate_uncached(p, ei);
        i32 V = r.v_in, S = r.s_in;
        eval_special_case(r.id, p, r.side, V, S, ei);
        EXPECT_EQ(V, r.v_out) << "id " << r.id << ": " << r.fen;
        EXPECT_EQ(S, r.s_out) << "id " << r.id << ": " << r.fen;
    }
}

// Threats against pieces and the bonus for hanging pieces, for one side:
// pawn forks, a knight on queen and rook, a rook on a loose bishop; the
// hanging index counts one more for the side to move.
TEST(Evaluation, ThreatsAndHangingPieces) {
    init_tables();
    struct threat_case {
        const char* fen;
        int side;
        i32 mid, end;
    };
    const threat_case cases[] = {
        // Pawn on knight and bishop: t = 8 + 8; both hang (index 2 + 1, 2).
        {"4k3/8/8/2n1b3/3P4/8/8/4K3 w - - 0 1", WHITE, 4 * 16 + 108, 3 * 16 + 108},
        {"4k3/8/8/2n1b3/3P4/8/8/4K3 b - - 0 1", WHITE, 4 * 16 + 88, 3 * 16 + 88},
        // Knight on a queen and a rook the queen defends: t = 24 + 9; both count.
        {"4k3/8/8/3q4/4r3/2N5/8/7K w - - 0 1", WHITE, 4 * 33 + 108, 3 * 33 + 108},
        // Rook on a loose bishop: t = 4; index 1 + 1, or 1.
        {"4k3/8/8/8/8/8/4K3/1b5R w - - 0 1", WHITE, 4 * 4 + 88, 3 * 4 + 88},
        {"4k3/8/8/8/8/8/4K3/1b5R b - - 0 1", WHITE, 4 * 4 + 8, 3 * 4 + 8},
        // Nothing attacked: nothing added.
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", WHITE, 0, 0},
    };
    for (const threat_case& c : cases) {
        position p = from_fen(c.fen);
        eval_info ei;
        evaluate_uncached(p, ei);
        ei.mid[c.side] = ei.end[c.side] = 0;
        eval_threats(ei, p, c.side);
        EXPECT_EQ(ei.mid[c.side], c.mid) << c.fen;
        EXPECT_EQ(ei.end[c.side], c.end) << c.fen;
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

// 64 bytes per entry, rounded up to a power of two, 4 MB at the least.
TEST(Evaluation, PawnTableSizes) {
    const std::pair<u64, u64> cases[] = {{1, u64{1} << 16}, {4, u64{1} << 16}, {5, u64{1} << 17},
                                         {32, u64{1} << 19}, {128, u64{1} << 21}};
    for (const auto& [mb, entries] : cases) {
        EXPECT_TRUE(alloc_pawn_table(mb));
        EXPECT_EQ(pawn_table_entries(), entries) << mb << " MB";
    }
    alloc_pawn_table(4);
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
