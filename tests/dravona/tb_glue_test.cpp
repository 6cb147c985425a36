/*
 * Tests the layer between the search and the prober: probe depth rules, TB_is_hit scores and
 * bounds, piece lists taken from a position, edge cases of hard and soft probes, cache budgets and
 * their statistics, comparison of two results, en passant, paths and start-up, the longest-mate
 * self-test, and probing from several threads. Most tests take their tables from the shared
 * SolvedFiles, whose solver supplies both the files and the expected answers, and start the prober
 * through test::Prober. Globals a test changes, such as Request fields, the split depth, paths and
 * the decoding scheme, are saved first and restored at the end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>

#include "base/settings.h"
#include "base/sysport.h"
#include "tablebases/bettarr.h"
#include "tablebases/egkey.h"
#include "tablebases/tb_glue.h"
#include "tablebases/tb_info.h"
#include "tablebases/tb_settings.h"
#include "tb_probe_check.h"
#include "test_util.h"

namespace dravona {
namespace {

using test::Prober;
using test::SolvedFiles;

// FEN of a solver state: men in material order, the given side to move.
std::string fen_of(const std::vector<test::SolverMan>& mat, const int* sq, int side) {
    // Each man's type indexes "-pnbrqk", upper case for White; square 0 is a1, and ranks are
    // written from the eighth down with runs of empty squares as digits.
    char board[64] = {};
    for (std::size_t i = 0; i < mat.size(); ++i) {
        char c = "-pnbrqk"[mat[i].type];
        board[sq[i]] = mat[i].white ? static_cast<char>(c - 'a' + 'A') : c;
    }
    std::string f;
    for (int r = 7; r >= 0; --r) {
        int empty = 0;
        for (int c = 0; c < 8; ++c) {
            char p = board[r * 8 + c];
            if (!p) {
                ++empty;
                continue;
            }
            if (empty) f += static_cast<char>('0' + empty);
            empty = 0;
            f += p;
        }
        if (empty) f += static_cast<char>('0' + empty);
        if (r) f += '/';
    }
    // Castling and en passant are always empty, with clocks fixed at 0 and 1.
    return f + (side == 0 ? " w - - 0 1" : " b - - 0 1");
}

// A position of the endgame whose solver value for the side to move is v.
std::string find_fen(const char* name, int side, int v) {
    SolvedFiles& f = SolvedFiles::get();
    auto mat = test::EndgameSolver::material(name);
    const auto& t = f.solver.solve(mat);
    // Solver entries alternate by side to move, so stepping by 2 from side visits only that side's
    // entries; the first with value v is taken.
    for (std::size_t s = static_cast<std::size_t>(side); s < t.size(); s += 2)
        if (t[s] == v) {
            int sq[5];
            std::size_t rest = s >> 1;
            // The rest of the entry number holds one base-64 square per man in material order: s =
            // 2 x (sq0 + 64 x sq1 + ...) + side.
            for (std::size_t i = 0; i < mat.size(); ++i, rest /= 64) sq[i] = static_cast<int>(rest % 64);
            return fen_of(mat, sq, side);
        }
    // Empty when no entry has v; callers assert against that.
    return "";
}

// Saves the log level, cpu count and split depth on construction and restores them when the test
// ends, since the tests below change them.
struct GlueSettings {
    int saved_log = Request.log;
    int saved_cpus = Request.cpus.load();
    int saved_split = SMP_DEPTH_MIN.load();
    ~GlueSettings() {
        Request.log = saved_log;
        Request.cpus.store(saved_cpus);
        SMP_DEPTH_MIN.store(saved_split);
    }
};

TEST(TbGlue, SearchProbeDepthsScoresAndBounds) {
    SolvedFiles& f = SolvedFiles::get();
    f.add("kqk");
    Prober p(f.dir.path);
    GlueSettings keep;
    i32 hard, soft;
    // The first argument changes the depths given back: 2 leaves both at 6, while 1 gives a hard
    // depth of 4 and a soft one of 2.
    tb_probe_depths(2, 6, &hard, &soft);
    EXPECT_EQ(hard, 6);
    EXPECT_EQ(soft, 6);
    tb_probe_depths(1, 6, &hard, &soft);
    EXPECT_EQ(hard, 4);
    EXPECT_EQ(soft, 2);

    test::Record r;
    std::string mate9 = find_fen("kqk", 0, 9);
    ASSERT_FALSE(mate9.empty());
    ASSERT_TRUE(test::load(&r.pos, mate9));
    Request.cpus = 2;
    SMP_DEPTH_MIN.store(6);
    i32 score = 0, bound = 0;
    // Counters are zeroed so the probe counts below start from 0.
    tbstats_reset();
    // With two cpus and a split depth of 6, depth 5 makes neither a hard nor a soft probe, and
    // depth 6 makes one hard probe.
    EXPECT_EQ(TB_is_hit(&r.pos, 1, 0, 5, -100, 100, &score, &bound), 0);
    EXPECT_EQ(wdl_cache.hard_probes.load() + wdl_cache.soft_probes.load(), 0u);
    EXPECT_EQ(TB_is_hit(&r.pos, 1, 0, 6, -100, 100, &score, &bound), 1);
    EXPECT_EQ(wdl_cache.hard_probes.load(), 1u);
    // Beta is 100, so the win comes back as 31900 with bound 2 rather than as its exact distance.
    EXPECT_EQ(score, 31900);
    EXPECT_EQ(bound, 2);
    Request.cpus = 1;
    // With alpha at -32000 and one cpu the score is exact, 32100 - 9 = 32091, with bound 1.
    EXPECT_EQ(TB_is_hit(&r.pos, 1, 0, 0, -32000, 100, &score, &bound), 1);
    EXPECT_EQ(score, 32091);
    EXPECT_EQ(bound, 1);
    EXPECT_TRUE(TB_is_winorloss(&r.pos));

    std::string lost = find_fen("kqk", 1, -9);   // Black to move, mated in 8 plies
    ASSERT_TRUE(test::load(&r.pos, lost));
    // The loss lies below alpha -100, so it comes back as -31900 with bound 3.
    EXPECT_EQ(TB_is_hit(&r.pos, 0, 1, 0, -100, 100, &score, &bound), 1);
    EXPECT_EQ(score, -31900);
    EXPECT_EQ(bound, 3);
    // With beta raised the exact loss is returned: 32100 minus 8 plies, negated.
    EXPECT_EQ(TB_is_hit(&r.pos, 0, 0, 0, -100, 32000, &score, &bound), 1);
    EXPECT_EQ(score, -(32100 - 8));
    std::string draw = find_fen("kqk", 1, 0);    // Black takes the queen or stalemate
    ASSERT_TRUE(test::load(&r.pos, draw));
    EXPECT_EQ(TB_is_hit(&r.pos, 0, 1, 0, -100, 100, &score, &bound), 1);
    EXPECT_EQ(score, 0);
    EXPECT_EQ(bound, 1);
    EXPECT_FALSE(TB_is_winorloss(&r.pos));
    // More men than the tables hold, and castling rights: never a hit.
    ASSERT_TRUE(test::load(&r.pos, "4k3/8/8/8/8/8/8/4K2R w K - 0 1"));
    EXPECT_EQ(TB_is_hit(&r.pos, 1, 1, 20, -100, 100, &score, &bound), 0);
    ASSERT_TRUE(test::load(&r.pos, test::START_FEN));
    EXPECT_EQ(TB_is_hit(&r.pos, 1, 1, 20, -32000, 32000, &score, &bound), 0);
}

TEST(TbGlue, ExportedListsOfAPosition) {
    test::Record r;
    ASSERT_TRUE(test::load(&r.pos, "r3k3/8/8/3pP3/8/8/8/4K2R w Kq d6 0 1"));
    tb_piece_lists l;
    position_export_list(&r.pos, &l);
    EXPECT_EQ(l.side, 0u);
    EXPECT_EQ(l.ep, D6);
    EXPECT_EQ(l.castling, CASTLE_WK | CASTLE_BQ);
    // Each list starts with the king and ends with NO_SQ and type 0.
    const u32 ws[] = {E1, H1, E5, NO_SQ}, bs[] = {E8, D5, A8, NO_SQ};
    const u8 wp[] = {KING, ROOK, PAWN, 0}, bp[] = {KING, PAWN, ROOK, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(l.ws[i], ws[i]);
        EXPECT_EQ(l.bs[i], bs[i]);
        EXPECT_EQ(l.wp[i], wp[i]);
        EXPECT_EQ(l.bp[i], bp[i]);
    }
    // Castling rights refuse every probe and leave the outputs untouched.
    tb_info_code info = 42;
    u32 plies = 43;
    EXPECT_FALSE(tb_probe_hard(0, NO_SQ, 8, l.ws, l.bs, l.wp, l.bp, &info, &plies));
    EXPECT_FALSE(tb_probe_WDL_hard(0, NO_SQ, 8, l.ws, l.bs, l.wp, l.bp, &info));
    EXPECT_FALSE(tb_probe_WDL_soft(0, NO_SQ, 8, l.ws, l.bs, l.wp, l.bp, &info));
    EXPECT_EQ(info, 42u);
    EXPECT_EQ(plies, 43u);
}

TEST(TbGlue, ProbeEdgeCases) {
    // KQK only, whatever other tests put beside it in the shared directory.
    test::ScratchDir dir, empty;
    ASSERT_TRUE(test::write_file(dir.file("kqk.dtb"), SolvedFiles::get().add("kqk")));
    // The second directory is empty, so only the scratch kqk file can be found.
    Prober p(dir.path + ";" + empty.path);
    tb_info_code info;
    u32 plies;
    // Type codes as in fen_of: 6 king, 5 queen, 4 rook, 1 pawn, each list ending in 0.
    const u8 k[] = {6, 0}, kq[] = {6, 5, 0}, kp[] = {6, 1, 0}, kqqq[] = {6, 5, 5, 5, 0}, kr[] = {6, 4, 0};
    u32 a[] = {A1, NO_SQ}, b[] = {C3, NO_SQ}, c[] = {B2, NO_SQ};
    // Bare kings on a1 and c3 are a draw at distance 0.
    ASSERT_TRUE(tb_probe_hard(0, NO_SQ, 0, a, b, k, k, &info, &plies));
    EXPECT_EQ(info, TBI_DRAW);
    EXPECT_EQ(plies, 0u);
    // Kings on a1 and b2 touch, so the position is forbidden, yet the probe still counts as
    // answered.
    ASSERT_TRUE(tb_probe_hard(1, NO_SQ, 0, a, c, k, k, &info, &plies));
    EXPECT_EQ(info, TBI_FORBIDDEN);
    // kkq: a lone White king against a queen is read from kqk, exchanged.
    u32 wk[] = {A1, NO_SQ}, bq[] = {C3, B2, NO_SQ};
    ASSERT_TRUE(tb_probe_hard(0, NO_SQ, 0, wk, bq, k, kq, &info, &plies));
    EXPECT_EQ(info, TBI_BMATE);   // White to move is mated at once
    EXPECT_EQ(plies, 0u);
    // Six men, and an en-passant square with no pawn behind it.
    u32 six_w[] = {A1, B3, C3, D3, NO_SQ}, six_b[] = {H8, H1, NO_SQ};
    // Six men exceed the tables: the probe fails but still sets info to forbidden.
    EXPECT_FALSE(tb_probe_hard(0, NO_SQ, 0, six_w, six_b, kqqq, kr, &info, &plies));
    EXPECT_EQ(info, TBI_FORBIDDEN);
    u32 q_w[] = {A1, D3, NO_SQ}, q_b[] = {H8, NO_SQ};
    // No Black pawn stands on e5 to be taken, so e6 is ignored and the plain KQK result is
    // returned.
    ASSERT_TRUE(tb_probe_hard(0, E6, 0, q_w, q_b, kq, k, &info, &plies));
    EXPECT_EQ(info, TBI_WMATE);
    // A pawn on the first rank: the index function rejects it, answered as found.
    i32 kpk = egtb_id_of_name("kpk");
    // Marking kpk on disk, with no kpk file present, lets the probe go as far as the index
    // function.
    egkey[kpk].status.store(EG_ON_DISK);
    u32 p_w[] = {A1, D1, NO_SQ};
    ASSERT_TRUE(tb_probe_hard(0, NO_SQ, 0, p_w, q_b, kp, k, &info, &plies));
    EXPECT_EQ(info, TBI_FORBIDDEN);
    // kpk is missing: a soft probe fails without marking it absent...
    u32 p_ok[] = {A1, D4, NO_SQ};
    EXPECT_FALSE(tb_probe_WDL_soft(0, NO_SQ, 0, p_ok, q_b, kp, k, &info));
    EXPECT_EQ(egkey[kpk].status.load(), EG_ON_DISK);
    // ...a hard one marks it, and later probes fail at once.
    EXPECT_FALSE(tb_probe_hard(0, NO_SQ, 0, p_ok, q_b, kp, k, &info, &plies));
    EXPECT_EQ(egkey[kpk].status.load(), EG_ABSENT);
    // An absent endgame is refused before any read, so the drive's miss count stays put.
    u64 reads = Drive.misses.load();
    EXPECT_FALSE(tb_probe_WDL_hard(0, NO_SQ, 0, p_ok, q_b, kp, k, &info));
    EXPECT_EQ(Drive.misses.load(), reads);
}

TEST(TbGlue, CacheBudgetsAndStatistics) {
    SolvedFiles& f = SolvedFiles::get();
    f.add("kqk");
    {
        Prober p(f.dir.path);
        // Default budgets give 128 DTM blocks and 3072 WDL blocks.
        EXPECT_EQ(dtm_cache.blocks, 128u);
        EXPECT_EQ(wdl_cache.blocks, 3072u);
        testing::internal::CaptureStdout();
        dtbcache_printstats(stdout);
        std::string out = testing::internal::GetCapturedStdout();
        // rfind at 0 checks that the report begins with the WDL section and no easy hits yet.
        EXPECT_EQ(out.rfind("\nWDL CACHE STATS\n  easy hits:                 0\n", 0), 0u);
        EXPECT_NE(out.find("  size:               12582912\n"), std::string::npos);
        EXPECT_NE(out.find("\nGENERAL DTB PROBE STATS\n"), std::string::npos);
        EXPECT_NE(out.find("  mem. efficiency:         0.0 %\n"), std::string::npos);
    }
    // A budget of 0 or 1 bytes turns both caches off for uncompressed files.
    for (u64 budget : {u64{0}, u64{1}}) {
        Prober p(f.dir.path, 0, budget);
        EXPECT_EQ(dtm_cache.on, 0u);
        EXPECT_EQ(wdl_cache.on, 0u);
        testing::internal::CaptureStdout();
        dtbcache_printstats(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nDTB CACHE = OFF\n");
        // Uncompressed files still answer hard probes, entry by entry.
        u32 w[] = {C1, H8, NO_SQ}, b[] = {A1, NO_SQ};
        const u8 wp[] = {6, 5, 0}, bp[] = {6, 0};
        tb_info_code info;
        u32 plies;
        EXPECT_TRUE(tb_probe_hard(1, NO_SQ, 0, w, b, wp, bp, &info, &plies));
        EXPECT_EQ(info, TBI_WMATE);
        EXPECT_TRUE(tb_probe_WDL_hard(1, NO_SQ, 0, w, b, wp, bp, &info));
        // With the caches off the soft WDL probe fails while both hard probes answer.
        EXPECT_FALSE(tb_probe_WDL_soft(1, NO_SQ, 0, w, b, wp, bp, &info));
    }
    f.add_compressed(3);
    // The same one-byte budget with scheme-3 files still keeps one DTM block and no WDL blocks.
    Prober p(f.dir.path, 3, 1);   // compressed files keep one DTM block
    EXPECT_EQ(dtm_cache.blocks, 1u);
    EXPECT_EQ(wdl_cache.blocks, 0u);
    EXPECT_GT(test::check_endgame("kqk", 61, true, true, false), 100u);
}

TEST(TbGlue, BestOfTwoResults) {
    const dtm_value w9 = packdist(TBI_WMATE, 9), w15 = packdist(TBI_WMATE, 15);
    const dtm_value b10 = packdist(TBI_BMATE, 10), b20 = packdist(TBI_BMATE, 20);
    const dtm_value draw = TBI_DRAW, bad = TBI_FORBIDDEN;
    // bestx(side, a, b) returns the result better for the side to move: for White, side 0, a
    // shorter White mate, a longer Black mate and a draw over any loss; side 1 mirrors this.
    EXPECT_EQ(bestx(0, w15, w9), w9);
    EXPECT_EQ(bestx(0, b10, b20), b20);
    EXPECT_EQ(bestx(0, b10, draw), draw);
    EXPECT_EQ(bestx(0, draw, b10), draw);
    EXPECT_EQ(bestx(1, b20, b10), b10);
    EXPECT_EQ(bestx(1, w9, w15), w15);
    EXPECT_EQ(bestx(1, w9, draw), draw);
    // Forbidden never wins, for either side to move.
    for (u32 side : {0u, 1u}) {
        EXPECT_EQ(bestx(side, bad, w9), w9);
        EXPECT_EQ(bestx(side, b10, bad), b10);
        EXPECT_EQ(bestx(side, bad, draw), draw);
    }
    // adjust_up adds one ply to a mate and leaves a draw alone; inv_dtm swaps the mating colour
    // and keeps the distance.
    EXPECT_EQ(adjust_up(w9), packdist(TBI_WMATE, 10));
    EXPECT_EQ(adjust_up(draw), draw);
    EXPECT_EQ(inv_dtm(w9), packdist(TBI_BMATE, 9));
    // inv_wdl maps 1 to 2, and 5 gives unknown.
    EXPECT_EQ(inv_wdl(1), 2u);
    EXPECT_EQ(inv_wdl(5), TBI_UNKNOWN);
    // bettarr must be filled by init_bettarr before it is read.
    init_bettarr();
    EXPECT_EQ(bettarr[0][1][1], BETTER_SMALLER);
    EXPECT_EQ(bettarr[1][1][1], BETTER_LARGER);
    EXPECT_EQ(bettarr[1][3][0], BETTER_SECOND);

    // The arguments are side, then the code and plies of each result; the test is strict, so two
    // equal draws give false, and forbidden loses to a mate whichever side it is on.
    EXPECT_TRUE(dtb_first_isbetter(0, TBI_WMATE, 9, TBI_WMATE, 15));
    EXPECT_FALSE(dtb_first_isbetter(0, TBI_DRAW, 0, TBI_DRAW, 0));
    EXPECT_TRUE(dtb_first_isbetter(0, TBI_DRAW, 0, TBI_BMATE, 4));
    EXPECT_TRUE(dtb_first_isbetter(0, TBI_BMATE, 20, TBI_BMATE, 10));
    EXPECT_TRUE(dtb_first_isbetter(1, TBI_BMATE, 9, TBI_BMATE, 15));
    EXPECT_TRUE(dtb_first_isbetter(0, TBI_BMATE, 2, TBI_FORBIDDEN, 0));
    EXPECT_FALSE(dtb_first_isbetter(0, TBI_FORBIDDEN, 0, TBI_BMATE, 2));
}

TEST(TbGlue, EnPassantCaptureJoinsTheStoredResult) {
    SolvedFiles& f = SolvedFiles::get();
    f.add("kpk");
    // A stand-in kpkp table of draws: only the capture into kpk can win.
    i32 id = egtb_id_of_name("kpkp");
    // All-zero entries read as draws, so every kpkp position without the capture is a draw.
    test::write_file(f.dir.file("kpkp.dtb"), test::bytes(2 * u64{egkey[id].maxindex}, 0));
    Prober p(f.dir.path);
    const u8 kp[] = {6, 1, 0};
    u32 w[] = {A1, E5, NO_SQ}, b[] = {H8, D5, NO_SQ};
    tb_info_code info;
    u32 plies;
    ASSERT_TRUE(tb_probe_hard(0, NO_SQ, 0, w, b, kp, kp, &info, &plies));
    EXPECT_EQ(info, TBI_DRAW);
    // With d6 as the en-passant square the capture exd6 is tried, and its result joins the stored
    // draw.
    ASSERT_TRUE(tb_probe_hard(0, D6, 0, w, b, kp, kp, &info, &plies));
    // After exd6 White has K+P on d6 against Kh8 with Black to move.
    u32 after_w[] = {A1, D6, NO_SQ}, after_b[] = {H8, NO_SQ};
    const u8 k[] = {6, 0};
    tb_info_code ainfo;
    u32 aplies;
    ASSERT_TRUE(tb_probe_hard(1, NO_SQ, 0, after_w, after_b, kp, k, &ainfo, &aplies));
    ASSERT_EQ(ainfo, TBI_WMATE);
    EXPECT_EQ(info, TBI_WMATE);
    // The capture costs one ply, so the joined mate is one ply longer than the mate after it.
    EXPECT_EQ(plies, aplies + 1);
    EXPECT_TRUE(tb_probe_WDL_hard(0, D6, 0, w, b, kp, kp, &info));
    EXPECT_EQ(info, TBI_WMATE);
    // The same square with no White pawn beside the Black one changes nothing.
    u32 w2[] = {A1, G5, NO_SQ};
    // A pawn on g5 cannot take on d6, so the stored draw stands.
    ASSERT_TRUE(tb_probe_hard(0, D6, 0, w2, b, kp, kp, &info, &plies));
    EXPECT_EQ(info, TBI_DRAW);
}

TEST(TbGlue, PathsStartAndSelfTest) {
    SolvedFiles& f = SolvedFiles::get();
    f.add_all_three_men();
    char saved_main[TB_PATH_SIZE];
    mystrncpy(saved_main, tb_path_main, TB_PATH_SIZE);
    // dtbpath_set replaces the main path whether the new one is shorter or longer, and ignores an
    // empty string.
    dtbpath_set("a/much/longer/path/than/the/next");
    dtbpath_set("tb");
    EXPECT_STREQ(tb_path_main, "tb");
    dtbpath_set("");
    EXPECT_STREQ(tb_path_main, "tb");
    std::string huge(5000, 'p');
    dtbpath_set(huge.c_str());
    // A 5000-character path is cut to 1024 characters.
    EXPECT_EQ(std::strlen(tb_path_main), 1024u);
    // With the main path cleared and path B set, the start must take its main path from B.
    dtbpath_setempty();
    mystrncpy(tb_path_B, f.dir.path.c_str(), TB_PATH_SIZE);

    i32 saved_scheme = TB_decoding_scheme.load();
    TB_decoding_scheme.store(0);
    TB_on.store(1);
    dtb_begin();   // the main path comes from path 2; the list holds it twice
    EXPECT_STREQ(tb_path_main, f.dir.path.c_str());
    EXPECT_NE(std::string(INIT_STRING).find("  main: " + f.dir.path + "\n    #1: " + f.dir.path + "\n"),
              std::string::npos);
    EXPECT_NE(std::string(INIT_STRING).find("  Compression Indexes (3-pc) = PASSED\n"), std::string::npos);
    EXPECT_TRUE(dtb_glueinitialized());
    dtb_begin();   // a restart keeps everything working, with no report
    EXPECT_STREQ(INIT_STRING, "");

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Only 3-man files exist, so selecting 3 passes and 6 does not; the report goes to stdout and
    // nothing to stderr.
    EXPECT_TRUE(tb_testselect(3));
    EXPECT_FALSE(tb_testselect(6));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(out, "\nCHECKING LONGEST MATE POSITIONS FROM TABLEBASES\n"
                   "  3 positions checked, wrong: 0, correct: 3\n"
                   "  tablebases test ----------------------------> PASSED\n");
    int right, wrong;
    // All 3 three-man rows are right; the 37 wrong ones are the four-man rows.
    EXPECT_FALSE(tb_test_longest(4, false, &right, &wrong));   // 4-man files are missing
    EXPECT_EQ(right, 3);
    EXPECT_EQ(wrong, 37);

    test::Record r;
    ASSERT_TRUE(test::load(&r.pos, longest_mate_tests[2].fen));   // KQK, mate in 10
    // dtb_info writes into a temporary file that is rewound and read back; the text opens with the
    // result in moves and later repeats it in plies, 10 moves being 19 plies.
    std::FILE* tmp = std::tmpfile();
    EXPECT_TRUE(dtb_info(&r.pos, tmp));
    std::rewind(tmp);
    char buf[8192];
    std::string info(buf, std::fread(buf, 1, sizeof buf, tmp));
    std::fclose(tmp);
    EXPECT_EQ(info.rfind(" White wins in   10 moves\n ----------------------------------\n", 0), 0u) << info;
    EXPECT_NE(info.find(" wins in  10 ( 19 plies)\n"), std::string::npos) << info;

    // dtb_end and the restores below put back every global the test changed.
    dtb_end();
    EXPECT_FALSE(dtb_glueinitialized());
    TB_on.store(0);
    TB_decoding_scheme.store(saved_scheme);
    tb_path_B[0] = '\0';
    mystrncpy(tb_path_main, saved_main, TB_PATH_SIZE);
}

TEST(TbGlue, LongestMateRowsParse) {
    int rows = 0, with_fen = 0;
    test::Record r;
    // The table ends at the row whose name is null; rows with an empty FEN are counted but not
    // loaded.
    for (const longest_mate_row* row = longest_mate_tests; row->name; ++row) {
        ++rows;
        if (!row->fen[0]) continue;
        ++with_fen;
        ASSERT_TRUE(test::load(&r.pos, row->fen)) << row->name;
        EXPECT_EQ(r->white_to_move, 1u) << row->name;
        // A row's name has one letter per man, so its length equals the men count.
        EXPECT_EQ(position_men_count(&r.pos), std::strlen(row->name)) << row->name;
    }
    EXPECT_EQ(rows, 221);
    EXPECT_EQ(with_fen, 48);   // every 3- and 4-man row, and eight of 5 men
}

// Several threads probing at once with a cache far smaller than the tables:
// blocks are replaced all the time under the lock.
TEST(TbGlue, ConcurrentProbesAgreeWithTheSolver) {
    SolvedFiles& f = SolvedFiles::get();
    f.add_all_three_men();
    Prober p(f.dir.path, 0, 6 * 32768);
    std::atomic<int> wrong{0};
    auto worker = [&](unsigned seed) {
        std::mt19937 rng(seed);
        for (int t = 0; t < 4000; ++t) {
            const char* name = test::THREE_MEN[rng() % 5];
            auto mat = test::EndgameSolver::material(name);
            const auto& tab = f.solver.solve(mat);
            // Each probe picks one of the five three-man endgames and a random entry of its solver
            // table, skipping illegal ones.
            std::size_t s = rng() % tab.size();
            if (tab[s] == test::SV_ILLEGAL) continue;
            int side = static_cast<int>(s & 1), sq[3];
            std::size_t rest = s >> 1;
            // The entry number is split as in find_fen: side in the low bit, then one square per
            // man.
            for (int i = 0; i < 3; ++i, rest /= 64) sq[i] = static_cast<int>(rest % 64);
            // As the lists are built here, sq[0] and sq[2] are White's king and third man, and
            // sq[1] is Black's king.
            u32 ws[] = {static_cast<u32>(sq[0]), static_cast<u32>(sq[2]), NO_SQ};
            u32 bs[] = {static_cast<u32>(sq[1]), NO_SQ};
            u8 wp[] = {6, static_cast<u8>(mat[2].type), 0}, bp[] = {6, 0};
            test::Expected want = test::expected_of(side, tab[s]);
            tb_info_code info;
            u32 plies;
            if (!tb_probe_hard(static_cast<u32>(side), NO_SQ, 0, ws, bs, wp, bp, &info, &plies) ||
                info != want.info || plies != want.plies)
                ++wrong;
            // A soft probe may fail without reading the drive; only an answer it does give is
            // checked.
            if (tb_probe_WDL_soft(static_cast<u32>(side), NO_SQ, 0, ws, bs, wp, bp, &info) && info != want.info)
                ++wrong;
        }
    };
    // Every table is solved before the threads start.
    for (const char* n : test::THREE_MEN) f.solver.solve(test::EndgameSolver::material(n));
    std::thread a(worker, 1), b(worker, 2), c(worker, 3);
    tb_stats s;
    // Statistics are read while the threads probe; the read after joining must show drive hits.
    tbstats_get(&s);   // statistics read while the threads probe
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(wrong.load(), 0);
    tbstats_get(&s);
    EXPECT_GT(tb_count_value(s.drive_hits), 0u);
}

}  // namespace
}  // namespace dravona
