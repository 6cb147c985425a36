#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "endgame.h"
#include "engine_process.h"
#include "eval.h"
#include "eval_fixture.h"
#include "kpk.h"

namespace tavrel_test {
namespace {

class EndgameTest : public ::testing::Test {
protected:
    void SetUp() override { init_tables_once(); }
};

TEST_F(EndgameTest, EveryRuleAndItsColourSwapIsFound) {
    int rules = 0, entries = 0;
    for (const endgame_rule* r = endgame_rules; r->material[0] != '-'; ++r, ++rules) {
        for (bool swap : {false, true}) {
            const u64 key = material_text_key(r->material, swap);
            const material_entry* e = material_probe(key);
            ASSERT_NE(e, nullptr) << '"' << r->material << "\" swapped " << swap;
            EXPECT_EQ(e->scale, r->scale) << r->material;
            EXPECT_EQ(e->bonus, swap && key != material_text_key(r->material, false) ? -r->bonus : r->bonus)
                << r->material;
            EXPECT_EQ(e->evaluator, r->evaluator) << r->material;
        }
    }
    for (const material_entry& e : material_table) entries += e.filled == 1;
    EXPECT_EQ(rules, 27);
    EXPECT_EQ(entries, 2 * 27 - 5);   // kings alone, Bb, Nn, Qq and Rr are their own swaps
    EXPECT_EQ(material_text_key("", false), 0u);
    EXPECT_EQ(material_probe(0)->scale, 0.0);
    // Rook and pawn against rook is no rule.
    EXPECT_EQ(material_probe(material_text_key("RPr", false)), nullptr);
}

TEST_F(EndgameTest, KnightPairBonusChangesSignWithTheColours) {
    const material_entry* white = material_probe(eval_position("4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1").material_key);
    const material_entry* black = material_probe(eval_position("1n2kn2/8/8/8/8/8/8/4K3 w - - 0 1").material_key);
    ASSERT_TRUE(white && black);
    EXPECT_EQ(white->scale, 0.2);
    EXPECT_EQ(white->bonus, -7000);
    EXPECT_EQ(black->scale, 0.2);
    EXPECT_EQ(black->bonus, 7000);
}

TEST_F(EndgameTest, ClashingRulesEndTheProcess) {
    static const endgame_rule clash[] = {{"N", 0.0, 0, nullptr}, {"Nb", 0.5, 0, nullptr}, {"N", 0.1, 0, nullptr},
                                         {"-", 0.0, 0, nullptr}};
    EXPECT_EXIT(endgame_table_fill(clash), ::testing::ExitedWithCode(1), "Hash conflict in ending tables");
}

TEST_F(EndgameTest, StartUpReportsNoConflict) {
    testsupport::EngineProcess engine(TAVREL_BIN);
    ASSERT_TRUE(engine.send("isready"));
    ASSERT_TRUE(engine.waitExact("readyok", std::chrono::seconds(20)));
    engine.send("quit");
    ASSERT_TRUE(engine.waitExit(std::chrono::seconds(10)));
    bool banner = false;
    for (const std::string& line : engine.transcript(testsupport::Stream::Err)) {
        EXPECT_EQ(line.find("conflict"), std::string::npos) << line;
        banner |= line.rfind("Tavrel version", 0) == 0;
    }
    EXPECT_TRUE(banner);
}

TEST_F(EndgameTest, KingAndPawnAgainstKing) {
    struct Case {
        const char* fen;
        int kpk;   // White's view
    };
    const Case cases[] = {
        {"3k4/8/3K4/3P4/8/8/8/8 w - - 0 1", 514},
        {"3k4/8/3K4/3P4/8/8/8/8 b - - 0 1", 514},
        {"k7/8/8/8/8/8/P7/K7 w - - 0 1", 3},
        {"k7/8/8/8/8/8/P7/K7 b - - 0 1", 3},
        {"8/4k3/8/4K3/4P3/8/8/8 w - - 0 1", 3},
        {"8/4k3/8/4K3/4P3/8/8/8 b - - 0 1", 498},
        // The same with the colours exchanged.
        {"8/8/8/8/3p4/3k4/8/3K4 b - - 0 1", -514},
        {"8/8/8/8/3p4/3k4/8/3K4 w - - 0 1", -514},
        {"8/8/8/4p3/4k3/8/4K3/8 b - - 0 1", -3},
        {"8/8/8/4p3/4k3/8/4K3/8 w - - 0 1", -498},
        // Pawns on files e-h are mirrored onto files a-d by the probe.
        {"7k/8/8/8/8/8/7P/7K w - - 0 1", 3},
        {"5k2/8/5K2/5P2/8/8/8/8 b - - 0 1", 514},
    };
    for (const Case& c : cases) {
        const position pos = eval_position(c.fen);
        EXPECT_EQ(eval_kpk(pos), c.kpk) << c.fen;
        EXPECT_EQ(evaluate(pos), side_to_move(pos) == WHITE ? c.kpk : -c.kpk) << c.fen;
    }
}

TEST_F(EndgameTest, KingBishopKnightAgainstKing) {
    struct Case {
        const char* fen;
        int score;
    };
    const Case cases[] = {
        // Bishop on c1 (dark): the weak king sits in the right corner.
        {"8/8/8/8/8/8/2K5/kNB5 w - - 0 1", 390},
        // Bishop on d1 (light): a1 is 7 steps from h1 and from a8.
        {"8/8/8/8/8/8/2K5/kN1B4 w - - 0 1", 400 - 140 - 8 - 2},
        // Black has the pieces: White's king in the dark corner h8 for Black's bishop on f8.
        {"5bnK/8/5k2/8/8/8/8/8 b - - 0 1", -(400 - 0 - 8 - 2)},
    };
    for (const Case& c : cases) {
        const position pos = eval_position(c.fen);
        EXPECT_EQ(eval_kbnk(pos), c.score) << c.fen;
        EXPECT_EQ(evaluate(pos), side_to_move(pos) == WHITE ? c.score : -c.score) << c.fen;
    }
}

TEST_F(EndgameTest, SquareDistances) {
    EXPECT_EQ(square_distance(0, 63), 7);
    EXPECT_EQ(manhattan_distance(0, 63), 14);
    EXPECT_EQ(square_distance(10, 10), 0);
    EXPECT_EQ(square_distance(2, 17), 2);   // c1 - b3: a knight's step
    EXPECT_EQ(manhattan_distance(2, 17), 3);
    EXPECT_EQ(square_distance(2, 9), 1);
    EXPECT_EQ(square_distance(7, 56), 7);
    EXPECT_EQ(square_colour[0], 1);
    EXPECT_EQ(square_colour[7], 0);
    EXPECT_EQ(square_colour[63], 1);
}

TEST_F(EndgameTest, KpkProbeRefusesPawnsOffTheBitbaseRanks) {
    // Only real positions reach the probe; anything else reads as no win.
    EXPECT_EQ(kpk_probe(20, 3, 40, 0), 0);
    EXPECT_EQ(kpk_probe(20, 60, 40, 1), 0);
}

}  // namespace
}  // namespace tavrel_test
