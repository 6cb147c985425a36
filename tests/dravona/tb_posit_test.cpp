#include <gtest/gtest.h>

#include <string>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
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
    u32* end = generate_plain(list, &r.pos);
    std::vector<u32> out;
    for (u32* m = list; m < end; ++m)
        if (makemove_verify(&r.pos, *m)) {
            unmakemove(&r.pos, *m);
            out.push_back((*m & 0x3FFFFF) & ~(7u << 22));
        }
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
    ASSERT_TRUE(posit_makemove_verify(&after, make_move(E1, G1, MV_CASTLE, WHITE_BIT, KING)));
    EXPECT_EQ(after.ws[0], G1);
    EXPECT_EQ(after.ws[1], F1);
    EXPECT_EQ(after.castling, 0u);
    posit barred = posit_of("4kr2/8/8/8/8/8/8/4K2R w K - 0 1");
    gen_allmoves(moves, &barred);
    for (u32* m = moves; *m; ++m) EXPECT_NE(mv_kind(*m), u32{MV_CASTLE});

    posit ep = posit_of("4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1");
    posit e4 = ep;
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
    EXPECT_EQ(promos, (std::vector<u32>{QUEEN, ROOK, BISHOP, KNIGHT}));

    posit mated = posit_of("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_TRUE(legal_moves(mated).empty());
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
        for (u32 m : legal_moves(posit_of(fen))) mine.push_back((m & 0x3FFFFF) & ~(7u << 22));
        std::sort(mine.begin(), mine.end());
        EXPECT_EQ(mine, board_legal(fen)) << fen;
    }
}

TEST(TbPosit, TablebaseLineMatesInTheStoredDistance) {
    SolvedFiles& f = SolvedFiles::get();
    f.add("kqk");
    Prober p(f.dir.path);
    test::Record r;
    ASSERT_TRUE(test::load(&r.pos, longest_mate_tests[2].fen));   // KQK, mate in 10
    u32 pv[TBPV_MOVES + 1];
    ASSERT_EQ(collect_tbpv(&r.pos, pv), 19);
    EXPECT_EQ(pv[19], 0u);
    for (int i = 0; i < 19; ++i) ASSERT_TRUE(makemove_verify(&r.pos, pv[i])) << i;
    EXPECT_TRUE(incheck_expensive(&r.pos));
    EXPECT_FALSE(legal_avail_fast(&r.pos));
    ASSERT_TRUE(test::load(&r.pos, "8/8/8/8/8/2k5/8/K7 w - - 0 1"));
    EXPECT_EQ(collect_tbpv(&r.pos, pv), 0);
    EXPECT_EQ(pv[0], 0u);
}

TEST(TbValidate, CorrectFilesPassAndAChangedByteStops) {
    SolvedFiles& f = SolvedFiles::get();
    test::ScratchDir dir;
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
    EXPECT_EQ(egkey[0].table_w, nullptr);   // freed after each check

    test::bytes bad = f.add("kqk");
    u32 index = 29568 / 2;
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
