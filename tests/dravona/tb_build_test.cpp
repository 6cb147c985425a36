#include <gtest/gtest.h>

#include <string>

#include "tablebases/bettarr.h"
#include "tablebases/egkey.h"
#include "tablebases/tb_build.h"
#include "tablebases/tb_glue.h"
#include "tablebases/tb_info.h"
#include "tablebases/tb_settings.h"
#include "tablebases/tb_validate.h"
#include "tb_build_check.h"

namespace dravona {
namespace {

using test::SolvedFiles;

// "tbgen 3" builds the five endgames in table order, each equal to the
// solver's; a second run finds them installed. (One and three workers: the
// heavy tests.)
TEST(TbBuild, ThreeMenInOrderEqualTheSolver) {
    const std::string out = test::expect_three_men_as_solved(2, true);
    EXPECT_NE(out.find("\nBUILDING TABLEBASES\n-------------------\n     kqk: --> not installed\n     kqk: generating"),
              std::string::npos);
    std::size_t previous = 0;
    for (const char* name : test::THREE_MEN) {
        const std::size_t saved = out.find(std::string("/") + name + ".dtb --> done.\n");
        ASSERT_NE(saved, std::string::npos) << name;
        EXPECT_GT(saved, previous) << name << " out of order";
        previous = saved;
    }
    EXPECT_NE(out.find("     kqk: --> installed already\n     krk: --> installed already\n     kbk: --> installed "
                       "already\n     knk: --> installed already\n     kpk: --> installed already\n"),
              std::string::npos);
}

bool exists(const char* name) {
    std::FILE* f = std::fopen(name, "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

// KPK built slice by slice, the finished slices in the temporary files, gives
// the file built with whole tables; the temporary files go with the save.
TEST(TbBuild, SliceModeWritesTheSameFile) {
    SolvedFiles& f = SolvedFiles::get();
    f.add_all_three_men();
    test::ScratchDir dir;
    for (const char* name : {"kqk", "krk", "kbk", "knk"})
        ASSERT_TRUE(test::write_file(dir.file(std::string(name) + ".dtb"), f.images[name]));
    test::MainPathRun run(dir.path);
    static_TB_cpu_usage.store(3);
    Force_fslices = true;
    const i32 id = egtb_id_of_name("kpk");
    testing::internal::CaptureStdout();
    const bool built = egtb_build(id);
    const bool sliced = egkey[id].table_w == nullptr;   // only the slice files hold it
    const bool files = exists("tempslices-w.dtb") && exists("tempslices-b.dtb");
    const bool saved = egtb_save(id);
    egtb_freemem(id);
    std::string out = testing::internal::GetCapturedStdout();
    Force_fslices = false;
    ASSERT_TRUE(built && saved) << out;
    EXPECT_TRUE(sliced);
    EXPECT_TRUE(files);
    EXPECT_FALSE(exists("tempslices-w.dtb") || exists("tempslices-b.dtb"));
    EXPECT_NE(out.find("\n        : slice 24/24\n"), std::string::npos);
    EXPECT_TRUE(test::read_file(dir.file("kpk.dtb")) == f.images["kpk"]);
}

// A capture into a smaller endgame that cannot be read stops the program
// rather than build a wrong table: KQKQ without KQK.
TEST(TbBuildDeathTest, MissingSmallerEndgameStops) {
    test::ScratchDir dir;
    test::MainPathRun run(dir.path);
    const i32 id = egtb_id_of_name("kqkq");
    EXPECT_EXIT(
        {
            if (!std::freopen("/dev/null", "w", stdout)) std::exit(2);   // the progress lines
            egtb_build(id);
        },
        testing::ExitedWithCode(1), "absent egtb");
}

TEST(TbBuild, ValueRules) {
    init_bettarr();
    EXPECT_FALSE(cannotimprove(0, 7, 3));
    EXPECT_TRUE(cannotimprove(0, 5 | (3 << 3), 2));
    EXPECT_FALSE(cannotimprove(0, 5 | (5 << 3), 2));
    EXPECT_TRUE(cannotimprove(1, 6 | (2 << 3), 2));
    EXPECT_FALSE(cannotimprove(1, 5 | (2 << 3), 2));
    u32 out = 0;
    EXPECT_TRUE(worthreplacing(0, TBI_WMATE | (4 << 3), TBI_UNKNOWN, &out));
    EXPECT_EQ(out, TBI_WMATE | (5 << 3));
    EXPECT_FALSE(worthreplacing(0, TBI_UNKNOWN, TBI_DRAW, &out));
    EXPECT_EQ(bettercontent(0, TBI_WMATE | (9 << 3), TBI_WMATE | (3 << 3)), TBI_WMATE | (3 << 3));
    EXPECT_EQ(bettercontent(0, TBI_UNKNOWN, TBI_DRAW | 4), TBI_DRAW | 4);
}

}  // namespace
}  // namespace dravona
