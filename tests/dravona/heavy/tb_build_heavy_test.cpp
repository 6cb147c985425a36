#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "base/sysport.h"
#include "tablebases/dtm_byte.h"
#include "tablebases/egkey.h"
#include "tablebases/tb_build.h"
#include "tablebases/tb_glue.h"
#include "tablebases/tb_info.h"
#include "tablebases/tb_probe.h"
#include "tablebases/tb_settings.h"
#include "tablebases/tb_validate.h"
#include "test_util.h"
#include "tb_build_check.h"
#include "tb_test_util.h"

namespace dravona {
namespace {

// Every legal position of the 3-man endgames, both sides to move and with
// the colours exchanged: distance, and win/draw/loss from the files and
// from the caches.
TEST(TbProbeHeavy, EveryThreeManPositionAgreesWithTheSolver) {
    test::SolvedFiles& f = test::SolvedFiles::get();
    f.add_all_three_men();
    test::Prober p(f.dir.path);
    for (const char* name : test::THREE_MEN) EXPECT_GT(test::check_endgame(name, 1, true, true, true), 30000u) << name;
}

TEST(TbBuildHeavy, ThreeMenWithOneAndThreeWorkers) {
    test::expect_three_men_as_solved(1);
    test::expect_three_men_as_solved(3);
}

// The self-test row of an endgame.
const longest_mate_row& row_of(const char* name) {
    const longest_mate_row* row = longest_mate_tests;
    while (row->name && std::strcmp(row->name, name) != 0) ++row;
    return *row;
}

// Builds the 3-man endgames, then KQKR, KRKN and KBNK: the validator passes
// KQKR, KBNK agrees with the solver everywhere, and the longest mate of each
// comes out at its row's length.
TEST(TbBuildHeavy, FourMenFromTheThreeMenTables) {
    test::ScratchDir dir;
    mystrncpy(tb_path_main, dir.path.c_str(), TB_PATH_SIZE);
    TB_on.store(1);
    dtb_begin();
    static_TB_cpu_usage.store(2);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(tb_set_build(3));
    for (const char* name : {"kqkr", "krkn", "kbnk"}) {
        i32 id = egtb_id_of_name(name);
        ASSERT_TRUE(egtb_build(id)) << name;
        ASSERT_TRUE(egtb_save(id)) << name;
        egtb_freemem(id);
    }
    dtb_begin();
    bool valid = tb_individual_validate("kqkr");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(valid) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);

    // Every legal position of KBNK (the longest mates of the three), both
    // sides to move and with the colours exchanged, against the independent
    // solver. Each further 4-man endgame costs about two minutes here, so the
    // other two are compared by hand rather than on every run.
    EXPECT_GT(test::check_endgame("kbnk", 1, true, false, false), 1000000u);

    for (const char* name : {"KQKR", "KRKN", "KBNK"}) {
        const longest_mate_row& row = row_of(name);
        test::Record r;
        ASSERT_TRUE(test::load(&r.pos, row.fen)) << name;
        tb_piece_lists l;
        position_export_list(&r.pos, &l);
        tb_info_code info;
        u32 plies;
        ASSERT_TRUE(tb_probe_hard(l.side, l.ep, l.castling, l.ws, l.bs, l.wp, l.bp, &info, &plies)) << name;
        EXPECT_EQ(info, TBI_WMATE) << name;
        EXPECT_EQ(plies, 2u * static_cast<u32>(row.moves) - 1) << name;
    }
    dtb_end();
    TB_on.store(0);
    tb_path_main[0] = '\0';
}

// The five-man path: KQQQK built from KQQK and the 3-man tables, validated
// entry by entry, and its longest White win, three moves, at the self-test
// row's position.
TEST(TbBuildHeavy, FiveMenKqqqk) {
    test::ScratchDir dir;
    test::MainPathRun run(dir.path);
    static_TB_cpu_usage.store(2);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(tb_set_build(3));
    for (const char* name : {"kqqk", "kqqqk"}) {
        const i32 id = egtb_id_of_name(name);
        ASSERT_TRUE(egtb_build(id)) << name;
        ASSERT_TRUE(egtb_save(id)) << name;
        egtb_freemem(id);
    }
    dtb_begin();
    const bool valid = tb_individual_validate("kqqqk");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(valid) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);

    const test::bytes file = test::read_file(dir.file("kqqqk.dtb"));
    const u32 maxindex = egkey[egtb_id_of_name("kqqqk")].maxindex;
    ASSERT_EQ(file.size(), 2 * u64{maxindex});
    u32 longest = 0;
    for (u32 i = 0; i < maxindex; ++i) {
        const dtm_value v = dtm_unpack(0, file[i]);
        if ((v & 7) == TBI_WMATE) longest = std::max(longest, v >> 3);
    }
    EXPECT_EQ(longest, 5u);   // mate in three moves

    const longest_mate_row& row = row_of("KQQQK");
    ASSERT_EQ(row.moves, 3);
    test::Record r;
    ASSERT_TRUE(test::load(&r.pos, row.fen));
    tb_piece_lists l;
    position_export_list(&r.pos, &l);
    tb_info_code info;
    u32 plies;
    ASSERT_TRUE(tb_probe_hard(l.side, l.ep, l.castling, l.ws, l.bs, l.wp, l.bp, &info, &plies));
    EXPECT_EQ(info, TBI_WMATE);
    EXPECT_EQ(plies, 5u);
}

}  // namespace
}  // namespace dravona
