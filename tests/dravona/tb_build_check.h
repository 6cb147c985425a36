// The generator's and validator's tests: the prober started on a scratch
// main path, and the comparison of built files with the test solver's.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/sysport.h"
#include "tablebases/tb_build.h"
#include "tablebases/tb_glue.h"
#include "tablebases/tb_settings.h"
#include "tb_probe_check.h"

namespace dravona::test {

struct MainPathRun {
    char saved[TB_PATH_SIZE];
    i32 saved_cores = static_TB_cpu_usage.load();
    explicit MainPathRun(const std::string& dir) {
        mystrncpy(saved, tb_path_main, TB_PATH_SIZE);
        mystrncpy(tb_path_main, dir.c_str(), TB_PATH_SIZE);
        TB_on.store(1);
        dtb_begin();
    }
    ~MainPathRun() {
        dtb_end();
        TB_on.store(0);
        static_TB_cpu_usage.store(saved_cores);
        mystrncpy(tb_path_main, saved, TB_PATH_SIZE);
    }
};

// Builds the 3-man endgames with that many workers into a fresh directory
// and compares every file with the solver's, byte for byte; runs the build a
// second time when asked. Gives what the builds printed.
inline std::string expect_three_men_as_solved(i32 cores, bool again = false) {
    SolvedFiles& f = SolvedFiles::get();
    f.add_all_three_men();
    ScratchDir dir;
    MainPathRun run(dir.path);
    static_TB_cpu_usage.store(cores);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(tb_set_build(3));
    if (again) {
        EXPECT_TRUE(tb_set_build(3));
    }
    const std::string out = testing::internal::GetCapturedStdout();
    for (const char* name : THREE_MEN) {
        bytes built = read_file(dir.file(std::string(name) + ".dtb"));
        const bytes& want = f.images[name];
        EXPECT_EQ(built.size(), want.size()) << name << " with " << cores << " workers\n" << out;
        if (built.size() != want.size()) continue;
        u64 diff = 0, first = 0;
        for (u64 i = 0; i < built.size(); ++i)
            if (built[i] != want[i] && diff++ == 0) first = i;
        EXPECT_EQ(diff, 0u) << name << " with " << cores << " workers, first at " << first << " built "
                            << int(built[first]) << " want " << int(want[first]);
    }
    return out;
}

}  // namespace dravona::test
