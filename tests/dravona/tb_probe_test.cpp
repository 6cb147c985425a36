/*
 * Compares probes of the solver-built 3-man tables, plain and compressed, with the solver's values
 * at strided states.
 */
#include <gtest/gtest.h>

#include "tb_probe_check.h"

namespace dravona {
namespace {

using test::Prober;
using test::SolvedFiles;

TEST(TbProbe, ThreeMenAgreeWithTheSolver) {
    SolvedFiles& f = SolvedFiles::get();
    f.add_all_three_men();
    Prober p(f.dir.path);
    for (const char* name : test::THREE_MEN) EXPECT_GT(test::check_endgame(name, 29, true, true, true), 1000u);
}

TEST(TbProbe, CompressedFormsAgreeWithTheSolver) {
    SolvedFiles& f = SolvedFiles::get();
    f.add("kqk");
    f.add("kpk");
    for (int scheme : {1, 2, 3, 4, 7, 9}) {
        // Compressed files are written before each Prober starts, and each Prober is torn down
        // when its loop pass ends.
        f.add_compressed(scheme);
        Prober p(f.dir.path, scheme);
        for (const char* name : {"kqk", "kpk"}) EXPECT_GT(test::check_endgame(name, 97, true, true, false), 100u);
    }
}

}  // namespace
}  // namespace dravona
