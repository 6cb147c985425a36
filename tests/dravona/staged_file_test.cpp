// Output files that appear whole or not at all, for the tools of every layer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/staged_file.h"
#include "eval/params.h"
#include "scratch_cwd.h"

namespace dravona {
namespace {

namespace fs = std::filesystem;

// Reads a whole file into a string, so that tests can see what a reader finds at the target name.
std::string slurp(const char* name) {
    std::ifstream in(name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sorted names of everything in the working directory; comparing them against a list catches any
// staging file left beside the target.
std::vector<std::string> files_here() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(StagedFile, CommitReplacesAbandonKeepsAndNothingIsLeftBehind) {
    test::ScratchCwd dir;
    {
        // The temporary stream closes at the end of this block, so "old\n" is on disk before chmod
        // and the reads.
        std::ofstream("out.txt") << "old\n";
    }
    ::chmod("out.txt", 0640);
    {
        // First attempt: bytes are written but abandoned explicitly, and the target must still be
        // unchanged.
        staged_file f;
        ASSERT_TRUE(f.open("out.txt"));
        std::fputs("half", f.stream());
        EXPECT_EQ(slurp("out.txt"), "old\n");   // not visible before the commit
        f.abandon();
    }
    EXPECT_EQ(slurp("out.txt"), "old\n");
    {
        staged_file f;
        ASSERT_TRUE(f.open("out.txt"));
        std::fputs("new\n", f.stream());
    }   // dropped without a commit
    EXPECT_EQ(slurp("out.txt"), "old\n");
    // After two uncommitted attempts, the target alone remains in the directory.
    EXPECT_EQ(files_here(), std::vector<std::string>{"out.txt"});

    staged_file f;
    ASSERT_TRUE(f.open("out.txt"));
    std::fputs("new\n", f.stream());
    ASSERT_TRUE(f.commit());
    EXPECT_EQ(slurp("out.txt"), "new\n");
    struct stat st;
    ASSERT_EQ(::stat("out.txt", &st), 0);
    // Mode 0640 was set on the old file before staging, and the committed file must carry it over.
    EXPECT_EQ(st.st_mode & 07777, 0640u);   // the target keeps its permissions
    EXPECT_EQ(files_here(), std::vector<std::string>{"out.txt"});
    // Commit only succeeds once; the second call finds nothing staged.
    EXPECT_FALSE(f.commit());   // nothing open any more
}

TEST(StagedFile, TargetInAMissingFolderFailsCleanly) {
    test::ScratchCwd dir;
    staged_file f;
    EXPECT_FALSE(f.open("no-such-folder/out.txt"));
    EXPECT_EQ(f.stream(), nullptr);
    EXPECT_FALSE(f.commit());
    EXPECT_TRUE(files_here().empty());
}

// saveevp_var reports on stdout, so the output is captured; the save into the missing folder must
// leave no file at all.
TEST(StagedFile, ParameterSaveIsWholeOrReported) {
    test::ScratchCwd dir;
    testing::internal::CaptureStdout();
    saveevp_var("params.txt");
    saveevp_var("no-such-folder/params.txt");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" saved to params.txt\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Error in handling file no-such-folder/params.txt\n"), std::string::npos) << out;
    EXPECT_EQ(files_here(), std::vector<std::string>{"params.txt"});
    // rfind from position 0 is a prefix test on the saved file's first parameter name.
    EXPECT_EQ(slurp("params.txt").rfind("EV_DIC_PENALTY_ope ", 0), 0u);
}

}  // namespace
}  // namespace dravona
