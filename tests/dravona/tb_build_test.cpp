#include <gtest/gtest.h>

#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tablebases/bettarr.h"
#include "tablebases/egkey.h"
#include "tablebases/tb_build.h"
#include "tablebases/tb_glue.h"
#include "tablebases/tb_info.h"
#include "tablebases/tb_settings.h"
#include "tablebases/tb_validate.h"
#include "base/sysport.h"
#include "scratch_cwd.h"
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
    // Each run first says what it will build: four files of 2 x 29,568 bytes
    // and KPK's 2 x 98,304, then nothing.
    const std::size_t first = out.find("\nTablebases of up to 3 men to build: 5 endgames, 433152 bytes in /");
    ASSERT_NE(first, std::string::npos) << out.substr(0, 400);
    EXPECT_LT(first, out.find("\nBUILDING TABLEBASES\n"));
    EXPECT_NE(out.find("\nTablebases of up to 3 men to build: 0 endgames, 0 bytes in /"), std::string::npos);
}

bool exists(const char* name) {
    std::FILE* f = std::fopen(name, "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

// A file cut short is not installed: "tbgen" builds it again in its place
// (it used to pass as installed, and the next endgame's captures then ended
// the program), and tells which file was wrong.
TEST(TbBuild, ShortFileIsBuiltAgain) {
    SolvedFiles& f = SolvedFiles::get();
    f.add_all_three_men();
    test::ScratchDir dir;
    for (const char* name : test::THREE_MEN)
        ASSERT_TRUE(test::write_file(dir.file(std::string(name) + ".dtb"), f.images[name]));
    test::bytes cut = f.images["kqk"];
    cut.resize(40000);
    ASSERT_TRUE(test::write_file(dir.file("kqk.dtb"), cut));
    test::MainPathRun run(dir.path);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(tb_set_build(3));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("     kqk: --> not installed\n"), std::string::npos) << out.substr(0, 600);
    EXPECT_NE(out.find("     krk: --> installed already\n"), std::string::npos);
    EXPECT_NE(out.find("tablebase file " + dir.file("kqk.dtb") + ": 40000 bytes where 59136 were expected"),
              std::string::npos);
    EXPECT_TRUE(test::read_file(dir.file("kqk.dtb")) == f.images["kqk"]);
}

// "tbgen 5" on a file system with less room than its 41,301,475,840 bytes
// (the sum of two bytes per index over every endgame) refuses before it
// builds anything, and the command returns.
TEST(TbBuild, ShortOfDiskSpaceRefusesToStart) {
    constexpr unsigned long long ALL_FILES = 41301475840ull;
    char templ[] = "/dev/shm/dravona-tb-XXXXXX";
    if (!mkdtemp(templ)) GTEST_SKIP() << "no /dev/shm";
    const std::string dir = templ;
    struct statvfs v;
    ASSERT_EQ(statvfs(dir.c_str(), &v), 0);
    if (u64{v.f_bavail} * v.f_frsize >= ALL_FILES) {
        rmdir(dir.c_str());
        GTEST_SKIP() << "this file system has room for every table";
    }
    {
        test::MainPathRun run(dir);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(tb_set_build(5));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Tablebases of up to 5 men to build: 145 endgames, " + std::to_string(ALL_FILES) +
                           " bytes in " + dir + "\n"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("Not enough free space for the tablebases in " + dir + ": "), std::string::npos) << out;
        EXPECT_EQ(out.find("BUILDING TABLEBASES"), std::string::npos);
    }
    EXPECT_EQ(rmdir(dir.c_str()), 0) << "the directory is left empty";
}

// The file is written under a temporary name and renamed when complete: a
// write that fails (here the disk is full) leaves no file of the table's
// name. A main path that cannot take the file is named with the final name,
// before anything is said about saving.
TEST(TbBuild, FailedSaveLeavesNoTableFile) {
    test::ScratchDir dir;
    test::MainPathRun run(dir.path);
    const i32 id = egtb_id_of_name("kqk");
    ASSERT_EQ(symlink("/dev/full", dir.file("kqk.dtb.part").c_str()), 0);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(egtb_build(id));
    EXPECT_FALSE(egtb_save(id));
    std::string out = testing::internal::GetCapturedStdout();
    egtb_freemem(id);
    EXPECT_NE(out.find("        : saving " + dir.file("kqk.dtb") + " --> Error writing file " + dir.file("kqk.dtb") + "\n"),
              std::string::npos)
        << out;
    EXPECT_FALSE(exists(dir.file("kqk.dtb").c_str()));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.file("kqk.dtb.part"))));

    const std::string missing = dir.file("missing");
    mystrncpy(tb_path_main, missing.c_str(), TB_PATH_SIZE);
    dtb_begin();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(egtb_build(id));
    const std::size_t built = testing::internal::GetCapturedStdout().size();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(egtb_save(id));
    out = testing::internal::GetCapturedStdout();
    EXPECT_GT(built, 0u);
    EXPECT_EQ(out, "Error opening " + missing + "/kqk.dtb for writing\n");
    egtb_freemem(id);
}

// KPK built slice by slice, the finished slices in the temporary files, gives
// the file built with whole tables; the temporary files go with the save.
TEST(TbBuild, SliceModeWritesTheSameFile) {
    SolvedFiles& f = SolvedFiles::get();
    f.add_all_three_men();
    test::ScratchDir dir;
    // The slice files go to the working directory, and every other build
    // removes them when it ends an endgame: this build gets a directory of its own.
    test::ScratchCwd cwd;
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
