/*
 * Tests the compact posit board that the tablebase code uses. posit_of loads a FEN into the
 * engine's position and converts it, and legal_moves keeps each generated move that
 * posit_makemove_verify accepts on a copy. Move generation is compared with the engine's own
 * generator, and the quick mobility test is checked against the full one. A fixture loads the KQK
 * table so the stored mating line can be replayed and printed. Validation of installed files is
 * checked through its printed report.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "base/settings.h"
#include "search/thinking.h"
#include "search/variation.h"
#include "tablebases/egkey.h"
#include "tablebases/posit.h"
#include "tablebases/tb_glue.h"
#include "tablebases/tb_info.h"
#include "tablebases/tb_settings.h"
#include "tablebases/tb_validate.h"
#include "tb_build_check.h"
#include "tb_probe_check.h"
#include "test_util.h"

namespace dravona {
namespace {

using test::Prober;
using test::SolvedFiles;

posit posit_of(const std::string& fen) {
    test::Record r;
    EXPECT_TRUE(test::load(&r.pos, fen)) << fen;
    posit p;
    position_to_posit(&r.pos, &p);
    return p;
}

// gen_allmoves ends its list with a zero move. Each move is tried on a copy, so p itself is never
// changed.
std::vector<u32> legal_moves(const posit& p) {
    u32 moves[POSIT_MOVES];
    gen_allmoves(moves, &p);
    std::vector<u32> out;
    for (u32* m = moves; *m; ++m) {
        posit next = p;
        if (posit_makemove_verify(&next, *m)) out.push_back(*m);
    }
    return out;
}

// The engine's own legal list of the same position, for comparison.
std::vector<u32> board_legal(const std::string& fen) {
    test::Record r;
    EXPECT_TRUE(test::load(&r.pos, fen));
    u32 list[GEN_MOVES_MAX];
    // makemove_verify applies the move on success, so unmakemove restores the board before the
    // next move is tried. Only the low 22 bits of each move are kept so both generators compare on
    // the same fields.
    u32* end = generate_plain(list, &r.pos);
    std::vector<u32> out;
    for (u32* m = list; m < end; ++m)
        if (makemove_verify(&r.pos, *m)) {
            unmakemove(&r.pos, *m);
            out.push_back((*m & 0x3FFFFF) & ~(7u << 22));
        }
    // Sorting makes the comparison independent of generation order.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(TbPosit, MoveGenerationCases) {
    // Double check: only the king moves.
    posit dbl = posit_of("4k3/8/8/8/8/8/3n4/r3K3 w - - 0 1");
    for (u32 m : legal_moves(dbl)) EXPECT_EQ(mv_piece(m), u32{KING});
    EXPECT_FALSE(legal_moves(dbl).empty());

    posit castle = posit_of("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    u32 moves[POSIT_MOVES];
    gen_allmoves(moves, &castle);
    bool found = false;
    for (u32* m = moves; *m; ++m) found = found || mv_kind(*m) == MV_CASTLE;
    EXPECT_TRUE(found);
    posit after = castle;
    // Castling must move the king to g1 and the rook to f1 and clear every castling right.
    ASSERT_TRUE(posit_makemove_verify(&after, make_move(E1, G1, MV_CASTLE, WHITE_BIT, KING)));
    EXPECT_EQ(after.ws[0], G1);
    EXPECT_EQ(after.ws[1], F1);
    EXPECT_EQ(after.castling, 0u);
    // The rook on f8 attacks f1, so castling through it must not be generated.
    posit barred = posit_of("4kr2/8/8/8/8/8/8/4K2R w K - 0 1");
    gen_allmoves(moves, &barred);
    for (u32* m = moves; *m; ++m) EXPECT_NE(mv_kind(*m), u32{MV_CASTLE});

    posit ep = posit_of("4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1");
    posit e4 = ep;
    // The double push records e3 as the en-passant square because the d4 pawn can capture there;
    // without such a pawn, as in lone below, ep stays NO_SQ.
    posit_makemove(&e4, make_move(E2, E4, MV_NORMAL, WHITE_BIT, PAWN));
    EXPECT_EQ(e4.ep, E3);
    posit lone = posit_of("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    posit_makemove(&lone, make_move(E2, E4, MV_NORMAL, WHITE_BIT, PAWN));
    EXPECT_EQ(lone.ep, NO_SQ);
    std::vector<u32> black = legal_moves(e4);
    EXPECT_EQ(std::count_if(black.begin(), black.end(), [](u32 m) { return mv_kind(m) == MV_EP; }), 1);

    posit promo = posit_of("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    gen_allmoves(moves, &promo);
    std::vector<u32> promos;
    for (u32* m = moves; *m; ++m)
        if (mv_kind(*m) == MV_PROMO) promos.push_back(mv_promo(*m));
    // Promotions come in the order queen, rook, bishop, knight.
    EXPECT_EQ(promos, (std::vector<u32>{QUEEN, ROOK, BISHOP, KNIGHT}));

    posit mated = posit_of("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_TRUE(legal_moves(mated).empty());
    // With Black mated, bestfromposit reports TBI_FORBIDDEN and bestfromposit_move finds no move.
    EXPECT_EQ(bestfromposit(&mated), TBI_FORBIDDEN);
    u32 m;
    EXPECT_FALSE(bestfromposit_move(&mated, &m));
    EXPECT_FALSE(moves_avail(1, mated.ws, mated.bs, mated.wp, mated.bp));
    EXPECT_TRUE(side_isincheck(1, mated.ws, mated.bs, mated.wp, mated.bp));
}

// The compact generator agrees with the board's on positions of a few men.
TEST(TbPosit, LegalMovesMatchTheBoard) {
    const char* fens[] = {
        "4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1",  "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",
        "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "8/1P6/8/8/8/2k5/6q1/K7 w - - 0 1",
        "8/8/8/8/8/2k5/1R6/K7 b - - 0 1",       "4k3/8/8/8/8/8/3n4/r3K3 w - - 0 1",
        "8/8/8/8/2r5/8/2k5/K6Q w - - 0 1",      "1k6/8/8/8/8/8/pK6/8 w - - 0 1",
    };
    for (const char* fen : fens) {
        std::vector<u32> mine;
        // The posit moves are masked to the same 22 bits as board_legal's before comparing.
        for (u32 m : legal_moves(posit_of(fen))) mine.push_back((m & 0x3FFFFF) & ~(7u << 22));
        std::sort(mine.begin(), mine.end());
        EXPECT_EQ(mine, board_legal(fen)) << fen;
    }
}

// The KQK table in the prober, and its longest mate (mate in 10) on the
// board with the table's line of 19 plies to it.
class TbPositKqkLine : public ::testing::Test {
protected:
    // files() runs inside the member initializer, so kqk.dtb is written before the prober starts
    // on the directory.
    TbPositKqkLine() : prober_(files().dir.path) {}
    void SetUp() override {
        ASSERT_TRUE(test::load(&r.pos, longest_mate_tests[2].fen));
        // The stored line from the longest KQK mate must be 19 plies long.
        ASSERT_EQ(collect_tbpv(&r.pos, pv), 19);
    }
    static SolvedFiles& files() {
        SolvedFiles& f = SolvedFiles::get();
        f.add("kqk");
        return f;
    }
    Prober prober_;
    test::Record r;
    // One slot beyond TBPV_MOVES holds the zero that ends the line.
    u32 pv[TBPV_MOVES + 1];
};

TEST_F(TbPositKqkLine, TablebaseLineMatesInTheStoredDistance) {
    EXPECT_EQ(pv[19], 0u);
    for (int i = 0; i < 19; ++i) ASSERT_TRUE(makemove_verify(&r.pos, pv[i])) << i;
    // After the 19 plies, the side to move is in check with no legal move, which is mate.
    EXPECT_TRUE(incheck_expensive(&r.pos));
    EXPECT_FALSE(legal_avail_fast(&r.pos));
    ASSERT_TRUE(test::load(&r.pos, "8/8/8/8/8/2k5/8/K7 w - - 0 1"));
    // Bare kings have no table line, so collect_tbpv returns 0 and writes only the terminator.
    EXPECT_EQ(collect_tbpv(&r.pos, pv), 0);
    EXPECT_EQ(pv[0], 0u);
}

// The quick mobility test answers only when a square beside the king is free
// and out of every enemy man's empty-board reach; blocked lines and pawns of
// the wrong colour must not fool it.
TEST(TbPosit, QuickMobilityTest) {
    const struct { const char* fen; bool easy, avail; } cases[] = {
        {"7k/8/8/8/8/8/8/K7 w - - 0 1", true, true},
        {"7k/8/8/8/8/8/2q5/K7 w - - 0 1", false, false},        // stalemate
        {"7k/8/8/8/8/3b4/2N4r/K7 w - - 0 1", false, true},      // lines blocked on c2
        {"7k/8/8/8/8/pp6/2p5/K7 w - - 0 1", false, false},      // Black pawns take a2, b2, b1
        {"k7/2P5/PP6/8/8/8/8/7K b - - 0 1", false, false},      // the same with colours exchanged
        {"7k/8/8/8/8/PP6/2P5/K7 w - - 0 1", true, true},        // own pawns reach nothing of the king's
        {"8/8/8/8/8/8/NB6/KB5k w - - 0 1", false, true},        // every square beside the king is its own
    };
    for (const auto& c : cases) {
        const posit p = posit_of(c.fen);
        // The quick test may say false where a move exists, as the blocked and own-men cases show;
        // the other two tests must give the true answer.
        EXPECT_EQ(moves_avail_easy(p.side, p.ws, p.bs, p.wp, p.bp), c.easy) << c.fen;
        EXPECT_EQ(moves_avail_full2(p.side, p.ws, p.bs, p.wp, p.bp), c.avail) << c.fen;
        EXPECT_EQ(moves_avail(p.side, p.ws, p.bs, p.wp, p.bp), c.avail) << c.fen;
    }
}

// Over every legal position of some endgames, the quick test never claims a
// move the full test does not find.
TEST(TbPosit, QuickTestAgreesWithTheFullTest) {
    // This test has no fixture, so it builds the index tables itself.
    init_indexing();
    for (const char* name : {"kqk", "kpk", "kqkp", "krkn"}) {
        const i32 id = egtb_id_of_name(name);
        const egkey_entry& e = egkey[id];
        u8 wp[TB_LIST], bp[TB_LIST];
        strto_pclist(name, wp, bp);
        // Tables of more than a million indices are sampled every 13th index.
        const u32 stride = e.maxindex > 1000000 ? 13 : 1;
        u64 quick = 0;
        for (u32 i = 0; i < e.maxindex; i += stride) {
            u32 ws[TB_LIST], bs[TB_LIST];
            e.indextopc(i, ws, bs);
            if (pieceoverlap(ws, bs) || kings_close(ws[0], bs[0])) continue;
            for (u32 side = 0; side < 2; ++side) {
                // A position where the side not to move is in check cannot arise, so it is
                // skipped.
                if (side_isincheck(side ^ 1, ws, bs, wp, bp)) continue;
                const bool full = moves_avail_full2(side, ws, bs, wp, bp);
                if (moves_avail_easy(side, ws, bs, wp, bp)) {
                    ++quick;
                    // The quick test may miss moves but must never claim one that the full test
                    // does not find.
                    ASSERT_TRUE(full) << name << " index " << i << " side " << side;
                }
                ASSERT_EQ(moves_avail(side, ws, bs, wp, bp), full) << name << " index " << i << " side " << side;
            }
        }
        // At least one quick answer per endgame keeps the check above from passing vacuously.
        EXPECT_GT(quick, 0u) << name;
    }
}

// With the long tablebase output on, a line that ends in the tables goes on
// with their moves to the mate; otherwise, or when the tables have no line
// (a draw), it shows the mark.
TEST_F(TbPositKqkLine, VariationTextGoesOnInTheTables) {
    variation line{};
    line.n = 2;
    line.move[1] = pv[0];
    line.move[0] = LINE_END_TB;
    char text[VARIATION_TEXT_SIZE];
    // TB_long_output is global, so its old value is saved here and restored at the end.
    const int saved = TB_long_output.load();
    TB_long_output.store(0);
    soutput_pgn_variation(&r.pos, &line, text, sizeof text);
    const std::string short_line = text;
    TB_long_output.store(1);
    soutput_pgn_variation(&r.pos, &line, text, sizeof text);
    const std::string long_line = text;
    // The short form ends in the five characters "[TB] ", and the long form must begin with the
    // same moves without that mark.
    EXPECT_EQ(short_line.substr(short_line.size() - 5), "[TB] ") << short_line;
    EXPECT_EQ(long_line.find("[TB]"), std::string::npos) << long_line;
    EXPECT_EQ(long_line.rfind(short_line.substr(0, short_line.size() - 5), 0), 0u) << long_line;
    EXPECT_NE(long_line.find("10.Q"), std::string::npos) << long_line;   // White's tenth move mates
    EXPECT_EQ(long_line.substr(long_line.size() - 2), "# ") << long_line;
    int moves = 0;
    // Each printed move is followed by one space, so 19 spaces mean the 19 plies of the mating
    // line.
    for (char c : long_line) moves += c == ' ';
    EXPECT_EQ(moves, 19) << long_line;

    ASSERT_TRUE(test::load(&r.pos, "8/8/8/8/8/2k5/2Q5/K7 b - - 0 1"));   // the queen falls: a draw
    // Only move[0], the LINE_END_TB mark, is left, and the tables give no line for a draw, so the
    // text is the bare mark.
    line.n = 1;
    soutput_pgn_variation(&r.pos, &line, text, sizeof text);
    EXPECT_STREQ(text, "[TB] ");
    TB_long_output.store(saved);
}

TEST(TbValidate, CorrectFilesPassAndAChangedByteStops) {
    SolvedFiles& f = SolvedFiles::get();
    test::ScratchDir dir;
    // The files go into a scratch directory of their own, so only kqk and krk exist there.
    for (const char* name : {"kqk", "krk"}) test::write_file(dir.file(std::string(name) + ".dtb"), f.add(name));
    test::MainPathRun run(dir.path);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(tb_individual_validate("kqk"));
    EXPECT_FALSE(tb_individual_validate("kqkx"));
    EXPECT_FALSE(tb_set_validate(3));   // kbk is missing
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\nVALIDATING TABLEBASE #0\n-------------------------\n     kqk: loading... --> done.\n"
                       "        : kqk validating ................ --> done, "),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Tablebase not found in list\n"), std::string::npos);
    EXPECT_NE(out.find("        : missing tablebase #2, confirmation stops\n"), std::string::npos);
    // No table stays loaded after a validation.
    EXPECT_EQ(egkey[0].table_w, nullptr);   // freed after each check

    test::bytes bad = f.add("kqk");
    // The byte at 29568 / 2 is reported as index 14784 with side to move 0.
    u32 index = 29568 / 2;
    // Writing 5 over a zero and 0 over anything else always changes the byte.
    bad[index] = bad[index] == 0 ? 5 : 0;
    test::write_file(dir.file("kqk.dtb"), bad);
    dtb_begin();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(tb_individual_validate("kqk"));
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\nError with stm: 0, index: " + std::to_string(index) + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Raw numbers\nstored   : "), std::string::npos);
    EXPECT_NE(out.find("        : problem with tablebase #0, confirmation stops\n"), std::string::npos);
}

}  // namespace
}  // namespace dravona
