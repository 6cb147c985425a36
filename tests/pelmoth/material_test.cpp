// The material table and the endgame functions it attaches.
#include <vector>

#include "eval/endgame.h"
#include "eval/material.h"
#include "pelmoth_test_util.h"

namespace pelmoth_test {
namespace {

struct Probe {
    std::unique_ptr<Position> pos;
    std::vector<MaterialEntry> table = std::vector<MaterialEntry>(MATERIAL_TABLE_SIZE);
    MaterialEntry* entry = nullptr;
    explicit Probe(const char* fen) : pos(board(fen)) { entry = probe_material(*pos, table.data()); }
};

struct Outcome {
    bool decided;
    int score;
    u8 scale[2];
    bool final;
};

Outcome run(Probe& p) {
    Outcome o{false, 0, {p.entry->scaleWhite, p.entry->scaleBlack}, false};
    p.pos->state->flags = 0;
    if (p.entry->function) o.decided = p.entry->function(*p.pos, *p.entry, o.score, o.scale);
    o.final = (p.pos->state->flags & STATE_FINAL) != 0;
    return o;
}

TEST(Material, StartPosition) {
    Probe p(START_FEN);
    EXPECT_EQ(p.entry->phase, 128);
    EXPECT_EQ(p.entry->spaceWeight, 64);
    EXPECT_EQ(p.entry->flags, 1u | 2u | 128u);
    EXPECT_EQ(p.entry->scaleWhite, 128);
    EXPECT_EQ(p.entry->scaleBlack, 128);
    EXPECT_EQ(p.entry->imbalance, 0);
    EXPECT_EQ(p.entry->function, nullptr);
    // The second probe finds the same slot.
    EXPECT_EQ(probe_material(*p.pos, p.table.data()), p.entry);
}

// Phase units (knight and bishop 4, rook 12, queen 24) around the two phase
// thresholds, and the flags each material earns.
TEST(Material, PhaseAndFlags) {
    struct Row {
        const char* fen;
        int phase, spaceWeight;
        u32 flags;
    };
    const Row rows[] = {
        {"rn1qk2r/8/8/8/8/8/8/RN1QK2R w - - 0 1", 104, 4, 1 | 2 | 128},  // 52 + 52
        {"r2qk2r/8/8/8/8/8/8/RN1QK2R w - - 0 1", 100, 0, 1 | 2 | 128},   // 52 + 48
        {"rn2kn2/8/8/8/8/8/8/RN1QK2R w - - 0 1", 72, 0, 1 | 2 | 128},    // 52 + 20
        {"rn2k3/8/8/8/8/8/8/RN1QK2R w - - 0 1", 68, 0, 1 | 2},           // 52 + 16
        {"8/8/8/3k4/8/8/8/1BN1K3 w - - 0 1", 8, 0, 1 | 4 | 16},          // KBNK: registry, own check information
        {"8/8/8/3k4/8/8/8/1NN1K3 w - - 0 1", 8, 0, 1 | 16},              // KNNK: no registry entry
        {"4k3/8/8/8/8/P7/8/4K3 w - - 0 1", 0, 0, 4},                     // KPK: registry
        {"8/8/8/3k4/8/8/P7/1N2K3 w - - 0 1", 4, 0, 4 | 16},              // KNPK: registry, own check information
        {"1n2k3/p7/8/8/3K4/8/8/8 b - - 0 1", 4, 0, 4 | 16},              // ... and its Black twin
        {"4k3/4p3/8/8/8/8/4P3/1N2K3 w - - 0 1", 4, 0, 4},                // one knight: no lazy exit
        {"4k3/pppp1ppp/8/8/8/8/PPPPPPPP/1N2K3 w - - 0 1", 4, 0, 1 | 4},  // one knight and five pawns each
    };
    for (const Row& r : rows) {
        Probe p(r.fen);
        EXPECT_EQ(p.entry->phase, r.phase) << r.fen;
        EXPECT_EQ(p.entry->spaceWeight, r.spaceWeight) << r.fen;
        EXPECT_EQ(p.entry->flags, r.flags) << r.fen;
    }
}

TEST(Material, FunctionSelection) {
    struct Row {
        const char* fen;
        EndgameFunction function;
    };
    const Row rows[] = {
        {"8/8/8/3k4/8/8/8/1BN1K3 w - - 0 1", eval_kbnk<WHITE>},
        {"1bn1k3/8/8/8/3K4/8/8/8 b - - 0 1", eval_kbnk<BLACK>},
        {"8/8/8/3k4/8/8/8/1NN1K3 w - - 0 1", eval_mate_lone_king<WHITE>},
        {"3nk3/8/8/8/8/8/8/1NN1K3 w - - 0 1", eval_draw},
        {"4k3/8/8/8/8/P7/P7/4K3 w - - 0 1", eval_pawns_vs_bare_king<WHITE>},
        {"4k3/8/8/8/8/P7/8/4K3 w - - 0 1", eval_kpk<WHITE>},
        {"4k3/p7/8/8/8/8/8/4K3 w - - 0 1", eval_kpk<BLACK>},
        {"4k3/p7/8/8/8/8/P7/4K3 w - - 0 1", eval_kpkp},
        {"4k3/8/8/8/8/8/8/R3K2n w - - 0 1", eval_krkn<WHITE>},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", eval_minors_no_pawns},
        {"4k3/8/8/8/8/8/8/4KQ2 w - - 0 1", eval_mate_lone_king<WHITE>},
        {"r3k3/8/8/8/8/8/8/4K3 w - - 0 1", eval_mate_lone_king<BLACK>},
        {"4k3/1b6/8/8/8/P7/8/4K3 w - - 0 1", nullptr},
        {"4k3/8/8/8/8/P7/8/2B1K3 w - - 0 1", scale_wrong_bishop},
        {"5k2/4p3/5r2/8/8/8/2K5/3Q4 w - - 0 1", scale_kqkrp<WHITE>},
        {"3qk3/8/8/8/8/5R2/4P3/5K2 b - - 0 1", scale_kqkrp<BLACK>},
    };
    for (const Row& r : rows) {
        Probe p(r.fen);
        EXPECT_EQ(p.entry->function, r.function) << r.fen;
    }
    Probe knn("4k3/4p3/8/8/8/8/8/1NN1K3 w - - 0 1");
    EXPECT_EQ(knn.entry->scaleWhite, 0);
}

// Pieces without pawns against pieces (no queen): the factor falls with the
// bishops the side lacks (16, 32, 64, 128 for 0..3), and stays 128 past three.
TEST(Material, ScaleOfPiecesWithoutPawns) {
    struct Row {
        const char* fen;
        int white, black;
    };
    const Row rows[] = {
        {"r3k2r/8/8/8/8/8/8/RB2K3 w - - 0 1", 32, 16},     // 2324 against 2916 in endgame material
        {"r3k2r/8/8/8/8/8/8/RN2K3 w - - 0 1", 16, 16},     // 2290 against 2916
        {"r3k2r/8/8/8/8/8/8/BBBBK3 w - - 0 1", 128, 16},   // four bishops: 3464 against 2916
        {"r3k3/8/8/8/8/8/8/R3K3 w - - 0 1", 0, 0},         // equal material
        {"4k1n1/8/8/8/8/8/8/R3K2R w - - 0 1", 128, 0},     // 2916 against 832; a lone knight cannot win
    };
    for (const Row& r : rows) {
        Probe p(r.fen);
        EXPECT_EQ(p.entry->scaleWhite, r.white) << r.fen;
        EXPECT_EQ(p.entry->scaleBlack, r.black) << r.fen;
    }
}

// The material scale of a side with at most one pawn shrinks the imbalance
// when that side is ahead. Expected values worked by hand from the piece
// values and the imbalance terms, blended by phase, times the row's scale / 128.
TEST(Material, ScaleOfTheImbalanceByMaterial) {
    struct Row {
        const char* fen;
        int imbalance;
    };
    const Row rows[] = {
        // Rook against knight: (458, 656) at phase 16 is 631; scale 26: 128.
        {"4k1n1/8/8/8/8/8/8/R3K3 w - - 0 1", 128},
        // The same for Black: the other side's scale, truncated toward zero.
        {"4k2r/8/8/8/8/8/8/1N2K3 w - - 0 1", -128},
        // Bishop pair against knight: (898, 1118) at phase 12 is 1097; scale 102: 874.
        {"4k1n1/8/8/8/8/8/8/2B1KB2 w - - 0 1", 874},
        // Knight and pawn against bishop: (138, 206) at phase 8 is 201; scale 38: 59.
        {"4kb2/8/8/8/8/8/4P3/1N2K3 w - - 0 1", 59},
        // A lone knight ahead of two pawns cannot win: scale 0.
        {"4k3/4p3/4p3/8/8/8/8/1N2K3 w - - 0 1", 0},
        // Three rooks against queen and rook (T = 6, a composition the table
        // does not name): (36, 28) at phase 72 is 32, unscaled.
        {"r2qk3/8/8/8/8/8/8/RRR1K3 w - - 0 1", 32},
    };
    for (const Row& r : rows) {
        Probe p(r.fen);
        EXPECT_EQ(p.entry->imbalance, r.imbalance) << r.fen;
    }
}

TEST(Material, BishopColoursChangeTheKey) {
    Probe light("4k3/8/8/8/8/8/8/2B1K3 w - - 0 1");
    Probe dark("4k3/8/8/8/8/8/8/3BK3 w - - 0 1");
    EXPECT_EQ(light.pos->state->materialKey, dark.pos->state->materialKey);
    EXPECT_NE(light.entry->key, dark.entry->key);
}

// Promoted material, bare kings and pawns only keep every count in range.
TEST(Material, ExtremeMaterial) {
    for (const char* fen : {"QQQQQQQQ/Q7/8/8/8/8/8/k1K5 b - - 0 1", "NNNNNNNN/NN6/8/8/8/8/8/k1K5 b - - 0 1",
                            "qqqqqqqq/q7/8/8/8/8/8/K6k w - - 0 1", "4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1",
                            "4k3/8/8/8/8/8/8/4K3 b - - 0 1", "rrrrrrrr/rr2k3/8/8/8/8/BBBBBBBB/BB2K3 w - - 0 1"}) {
        Probe p(fen);
        EXPECT_GE(p.entry->phase, 0) << fen;
        EXPECT_LE(p.entry->phase, 128) << fen;
        run(p);
    }
    Probe queens("QQQQQQQQ/Q7/8/8/8/8/8/k1K5 b - - 0 1");
    EXPECT_EQ(queens.entry->phase, 128);
    EXPECT_EQ(queens.entry->flags & 3u, 1u);
}

TEST(Endgames, DecidedScores) {
    // Won KPK: 18280 + 8 x rank for the strong side to move.
    Probe won("8/8/8/8/8/k7/6P1/6K1 w - - 0 1");
    Outcome o = run(won);
    EXPECT_TRUE(o.decided);
    EXPECT_EQ(o.score, 18280 + 8 * 1);
    EXPECT_FALSE(o.final);
    Probe drawn("8/3k4/8/3K4/3P4/8/8/8 w - - 0 1");
    o = run(drawn);
    EXPECT_TRUE(o.decided);
    EXPECT_EQ(o.score, 0);
    EXPECT_TRUE(o.final);
    for (const char* fen : {"8/8/8/3k4/8/8/8/1NN1K3 w - - 0 1", "8/8/8/3k4/8/4B3/8/2B1K3 w - - 0 1"}) {
        Probe p(fen);
        o = run(p);
        EXPECT_TRUE(o.decided) << fen;
        EXPECT_EQ(o.score, 0) << fen;
        EXPECT_TRUE(o.final) << fen;
    }
    // Queen against a c-pawn on c2 with its king beside it: a draw; on b2 the
    // function declines.
    Probe kqkp("7K/8/8/8/8/6Q1/1kp5/8 w - - 0 1");
    ASSERT_EQ(kqkp.entry->function, eval_kqkp<WHITE>);
    o = run(kqkp);
    EXPECT_TRUE(o.decided);
    EXPECT_EQ(o.score, 0);
    EXPECT_TRUE(o.final);
    Probe b2("8/8/8/8/8/8/1p6/k2QK3 b - - 0 1");
    EXPECT_FALSE(run(b2).decided);
}

TEST(Endgames, RookPawnsAgainstABareKing) {
    Probe a8("k7/8/8/8/8/P7/P7/4K3 w - - 0 1");
    Outcome o = run(a8);
    EXPECT_TRUE(o.decided);
    EXPECT_EQ(o.score, 0);
    Probe h8("7k/8/8/8/8/P7/P7/4K3 w - - 0 1");
    EXPECT_FALSE(run(h8).decided);
}

// Queen against rook and pawn: the rook on its sixth rank guarded by the pawn,
// the king beside the pawn and the queen's king far back hold the draw.
TEST(Endgames, QueenAgainstAGuardedRookScalesToZero) {
    Probe held("5k2/4p3/5r2/8/8/8/2K5/3Q4 w - - 0 1");
    Outcome o = run(held);
    EXPECT_FALSE(o.decided);
    EXPECT_EQ(o.scale[WHITE], 0);
    Probe near("5k2/2K1p3/5r2/8/8/8/8/3Q4 w - - 0 1");  // the queen's king on its seventh rank
    EXPECT_EQ(run(near).scale[WHITE], 128);
}

TEST(Endgames, PhilidorScalesToZero) {
    Probe p("4k3/8/r7/3KP3/8/8/8/7R w - - 0 1");
    ASSERT_EQ(p.entry->function, eval_krpkr<WHITE>);
    Outcome o = run(p);
    EXPECT_FALSE(o.decided);
    EXPECT_EQ(o.scale[WHITE], 0);
}

TEST(Endgames, KbnkDrivesTowardTheBishopsCorners) {
    // Light-squared bishop on f1: the weak king scores more in a8 or h1.
    auto score = [](const char* fen) {
        Probe p(fen);
        return run(p).score;
    };
    const int a8 = score("k7/8/2K5/8/8/8/8/4NB2 w - - 0 1");
    const int a1 = score("8/8/8/8/8/2K5/8/k3NB2 w - - 0 1");
    const int h1 = score("8/8/8/8/8/5K2/8/3N1B1k w - - 0 1");
    EXPECT_GT(a8, a1);
    EXPECT_GT(h1, a1);
    EXPECT_GT(a8, 18000);
}

// Each function and its twin on the colour-flipped position agree, with the
// scale factors exchanged.
TEST(Endgames, TwinsAgreeOnFlippedPositions) {
    const char* fens[] = {
        "8/8/8/3k4/8/8/8/1BN1K3 w - - 0 1",  "8/8/8/8/8/k7/6P1/6K1 b - - 0 1",   "8/3k4/8/3K4/3P4/8/8/8 w - - 0 1",
        "k7/8/8/8/8/P7/P7/4K3 b - - 0 1",    "4k3/8/8/8/8/8/8/R3K2n w - - 0 1",  "8/8/8/8/8/4k3/2p5/2K4R b - - 0 1",
        "4k3/8/r7/3KP3/8/8/8/7R b - - 0 1",  "8/8/8/2k5/8/8/8/1NN1K3 b - - 0 1", "8/8/4k3/8/2K5/8/3P4/3n1B2 w - - 0 1",
        "4k3/6b1/8/4P3/8/8/3B4/4K3 w - - 0 1", "8/P7/8/8/8/8/1k6/1N2K3 b - - 0 1", "6k1/8/6n1/8/8/8/8/2B1KB2 w - - 0 1",
        "8/4k3/8/8/4p3/8/4P3/4K3 w - - 0 1", "4k3/8/8/8/8/P7/8/2B1K3 b - - 0 1", "6k1/5p1p/8/5P1P/8/8/r7/4K2R w - - 0 1",
        "7K/8/8/8/8/6Q1/1kp5/8 w - - 0 1",      "8/8/8/8/8/1Q6/6pk/K7 b - - 0 1",
        "5k2/4p3/5r2/8/8/8/2K5/3Q4 w - - 0 1",  "8/8/8/3k4/8/8/8/R3K3 b - - 0 1",
    };
    for (const char* fen : fens) {
        Probe p(fen);
        const Outcome a = run(p);
        Probe q(fen);
        flip_position(*q.pos);
        q.entry = probe_material(*q.pos, q.table.data());
        const Outcome b = run(q);
        EXPECT_EQ(a.decided, b.decided) << fen;
        EXPECT_EQ(a.score, b.score) << fen;
        EXPECT_EQ(a.scale[WHITE], b.scale[BLACK]) << fen;
        EXPECT_EQ(a.scale[BLACK], b.scale[WHITE]) << fen;
        EXPECT_EQ(a.final, b.final) << fen;
        EXPECT_EQ(p.entry->imbalance, -q.entry->imbalance) << fen;
    }
}

}  // namespace
}  // namespace pelmoth_test
