/*
 * Checks the evaluation parameter table paramlist: its size and order, its defaults, setting a
 * value by name, and reading and saving parameter files. In those files, "=" sets a value and "~"
 * also flags it. It also checks the tuning vector Evp, which evp_var2vector fills from flagged
 * rows in table order and evp_vector2var writes back. row_index and value_of look rows up by name,
 * and TempFile gives each file test its own scratch file, removed when it goes out of scope.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#include "eval_test_util.h"

namespace dravona {
namespace {

using test::EvalTest;

// Linear scan up to the row whose name is null. strcmp makes the lookup case-sensitive. It returns
// -1 when no row matches.
int row_index(const char* name) {
    for (int i = 0; paramlist[i].name; ++i)
        if (std::strcmp(paramlist[i].name, name) == 0) return i;
    return -1;
}

i32 value_of(const char* name) {
    const int i = row_index(name);
    // INT32_MIN stands for an unknown name, so a misspelt name fails its comparison instead of
    // indexing paramlist with -1.
    return i < 0 ? INT32_MIN : *paramlist[i].variable;
}

struct TempFile {
    std::string path;
    // mkstemp creates a unique file and fills in the XXXXXX. The descriptor is closed at once, and
    // the text is written through an ofstream opened on the same path.
    explicit TempFile(const std::string& text = "") {
        char tmpl[] = "/tmp/dravona_params_XXXXXX";
        const int fd = mkstemp(tmpl);
        if (fd >= 0) close(fd);
        path = tmpl;
        std::ofstream(path) << text;
    }
    ~TempFile() { std::remove(path.c_str()); }
};

using ParamTable = EvalTest;

// Rows end at the first null name. The test pins the count, both ends, the first error text and
// the positions of several rows, so inserting or moving a parameter fails here.
TEST_F(ParamTable, HoldsEveryParameterOnceInTheFixedOrder) {
    int n = 0;
    while (paramlist[n].name) ++n;
    EXPECT_EQ(n, 398);
    EXPECT_STREQ(paramlist[0].name, "EV_DIC_PENALTY_ope");
    EXPECT_STREQ(paramlist[397].name, "EV_re32");
    EXPECT_STREQ(paramlist[0].error_text, "Error in (EV_DIC_PENALTY_ope)");
    // Pairwise check of all 398 names: 398*397/2 = 79003 comparisons.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) ASSERT_STRNE(paramlist[i].name, paramlist[j].name);
    // The queen's row stands before the rook's; the pawn families interleave.
    EXPECT_EQ(row_index("PAWN_VALUE"), 44);
    EXPECT_EQ(row_index("QUEEN_VALUE"), 47);
    EXPECT_EQ(row_index("ROOK_VALUE"), 48);
    EXPECT_EQ(row_index("EV_pe01"), row_index("EV_po20") + 1);
    EXPECT_EQ(row_index("EV_po21"), row_index("EV_pe20") + 1);
    EXPECT_EQ(row_index("EV_pe21"), row_index("EV_po24") + 1);
    EXPECT_EQ(row_index("EV_passer_adv0"), row_index("EV_pe24") + 1);
    EXPECT_EQ(row_index("EV_ro01"), row_index("EV_Kend1_weaker") + 1);
    EXPECT_EQ(row_index("EV_TRAPPED_KF1"), row_index("EV_qe32") + 1);
}

TEST_F(ParamTable, DefaultsAcrossEveryGroup) {
    const struct {
        const char* name;
        i32 value;
    } cases[] = {
        {"EV_DIC_PENALTY_ope", 72}, {"EV_IO_PENALTY_end", 8}, {"EV_HOLES_PENALTY_end", 0},
        {"EV_Bmob2", 35630}, {"EV_Rtrapped_penalty", 36}, {"EV_Nfloor", 1493}, {"EV_Bloc_key2", 11},
        {"EV_Katt_2nd_order", 8800}, {"EV_Kloc7", 192}, {"PAWN_VALUE", 260}, {"QUEEN_VALUE", 2347},
        {"ROOK_VALUE", 1211}, {"QUEEN_PAIR_VALUE", -423}, {"EV_N_B_syn", 83}, {"EV_PTRADE_CURVATURE", 332},
        {"EV_B_MOB_CURVATURE", 2657}, {"EV_RM_drop", 100}, {"EV_B_BadWings", -35}, {"EV_side_bonus", 27},
        {"EV_pressure2", -147}, {"EV_pinnedRL_def", -4}, {"EV_rook_outpost", 6}, {"EV_us02", -7},
        {"EV_us19", 170}, {"EV_BISHOP_BLOCKED_E", 99}, {"EV_bo01", -39}, {"EV_bo05", -6},
        {"EV_bo25", -101}, {"EV_be17", -6}, {"EV_qo29", 108}, {"EV_qe32", 162}, {"EV_TRAPPED_KF1", 79},
        {"EV_PASSED_BONUS_CURVATURE", 2352}, {"EV_QP_e", -15}, {"EV_po01", -62}, {"EV_pe04", 102},
        {"EV_po21", 0}, {"EV_pe24", 0}, {"EV_po20", 35}, {"EV_pe17", 46}, {"EV_passer_adv1", 4},
        {"EV_kend_radius", 606}, {"EV_Kend1_weaker", 69}, {"EV_ro01", -31}, {"EV_ro24", 136},
        {"EV_re29", 60}, {"EV_re32", 40},
    };
    for (const auto& c : cases) EXPECT_EQ(value_of(c.name), c.value) << c.name;
    // No default row is flagged, so the tuning vector is empty.
    EXPECT_EQ(evp_var2vector(), 0);
}

TEST_F(ParamTable, SetByNameAcceptsIntegersOnly) {
    EXPECT_EQ(set_parameter_value("EV_side_bonus", "40"), 1);
    EXPECT_EQ(EV_side_bonus, 40);
    EXPECT_EQ(set_parameter_value("EV_side_bonus", "abc"), 0);
    // A value that does not fit the integer range is refused like text, and the previous 40 stays.
    EXPECT_EQ(set_parameter_value("EV_side_bonus", "99999999999"), 0);
    EXPECT_EQ(EV_side_bonus, 40);
    EXPECT_EQ(set_parameter_value("EV_no_such", "1"), 0);
    EXPECT_EQ(set_parameter_value("ev_side_bonus", "1"), 0);   // names are case-sensitive
    EXPECT_EQ(set_parameter_value("EV_side_bonus", "-100000"), 1);
    EXPECT_EQ(EV_side_bonus, -100000);
    // Setting by name changes the value but never flags the row; only a "~" line in a file does.
    EXPECT_EQ(paramlist[row_index("EV_side_bonus")].flag, 0);
}

using ParamFile = EvalTest;

TEST_F(ParamFile, TildeFlagsAndTheLastLineForANameWins) {
    TempFile one("EV_side_bonus ~ 40\n");
    ASSERT_EQ(loadevp_var(one.path.c_str()), 1);
    EXPECT_EQ(EV_side_bonus, 40);
    // One flagged row, so the vector holds one value, that of EV_side_bonus.
    EXPECT_EQ(evp_var2vector(), 1);
    EXPECT_EQ(Evp[0], 40);

    // A line starting with ";" is a comment, and blank or space-only lines are skipped. Of the two
    // lines for the name, the later "~ 41" sets both value and flag.
    TempFile two("; EV_side_bonus = 5\n\nEV_side_bonus = 40\nEV_side_bonus ~ 41\n   \n");
    ASSERT_EQ(loadevp_var(two.path.c_str()), 1);
    EXPECT_EQ(EV_side_bonus, 41);
    EXPECT_EQ(paramlist[row_index("EV_side_bonus")].flag, 1);

    // A later file clears every earlier flag.
    TempFile three("PAWN_VALUE = 250\n");
    // A load clears earlier flags, so after a file with only "=" lines the vector is empty again.
    ASSERT_EQ(loadevp_var(three.path.c_str()), 1);
    EXPECT_EQ(PAWN_VALUE, 250);
    EXPECT_EQ(evp_var2vector(), 0);
}

// Saving writes one line per row in table order. Flagged rows must be saved so that reloading
// restores their flags as well as their values.
TEST_F(ParamFile, SavedFileReadsBackEveryValueAndFlag) {
    TempFile flags("EV_bo05 ~ -7\nEV_re32 ~ 41\nQUEEN_VALUE = 2400\n");
    ASSERT_EQ(loadevp_var(flags.path.c_str()), 1);
    TempFile saved;
    saveevp_var(saved.path.c_str());
    std::ifstream in(saved.path);
    std::string line, first;
    int lines = 0;
    while (std::getline(in, line))
        if (lines++ == 0) first = line;
    EXPECT_EQ(lines, 398);
    EXPECT_EQ(first, "EV_DIC_PENALTY_ope = 72");

    i32 before[398];
    int flag_before[398];
    for (int i = 0; i < 398; ++i) before[i] = *paramlist[i].variable, flag_before[i] = paramlist[i].flag;
    evp_default();
    // Flags are cleared by hand so that only the reload can bring them back.
    for (int i = 0; i < 398; ++i) paramlist[i].flag = 0;
    ASSERT_EQ(loadevp_var(saved.path.c_str()), 1);
    for (int i = 0; i < 398; ++i) {
        EXPECT_EQ(*paramlist[i].variable, before[i]) << paramlist[i].name;
        EXPECT_EQ(paramlist[i].flag, flag_before[i]) << paramlist[i].name;
    }
    EXPECT_EQ(evp_var2vector(), 2);
    // EV_bo05 stands before EV_re32 in the table, so the vector order is -7, then 41.
    EXPECT_EQ(Evp[0], -7);
    EXPECT_EQ(Evp[1], 41);
}

TEST_F(ParamFile, MalformedFileIsRefusedAndDefaultsComeBack) {
    const char* const bad_files[] = {
        "EV_side_bonus=40\n",                       // no blank between name and sign
        "EV_side_bonus = 30\nEV_nonsense = 1\n",    // unknown name
        "EV_side_bonus = x\n",                      // not a number
        "EV_side_bonus\n",                          // no value
        "EV_side_bonus = 99999999999\n",            // out of the 32-bit range
    };
    for (const char* text : bad_files) {
        TempFile f(text);
        EXPECT_EQ(loadevp_var(f.path.c_str()), 0) << text;
        // Defaults are restored after each bad file, so every case starts from EV_side_bonus 27.
        evp_default();
        EXPECT_EQ(EV_side_bonus, 27) << text;
    }
    // Lines before and after a bad line are applied.
    TempFile mixed("PAWN_VALUE = 250\nbogus line\nROOK_VALUE = 1300\n");
    // A bad line makes the load return 0 but does not stop the reader: the lines on both sides
    // still take effect.
    EXPECT_EQ(loadevp_var(mixed.path.c_str()), 0);
    EXPECT_EQ(PAWN_VALUE, 250);
    EXPECT_EQ(ROOK_VALUE, 1300);

    // A file that cannot be opened also returns 0 and leaves the values as they were.
    EXPECT_EQ(loadevp_var("/nonexistent/dir/params.txt"), 0);
    EXPECT_EQ(ROOK_VALUE, 1300);

    // A line longer than the reader's buffer is one bad line, not two.
    TempFile longline(std::string("EV_side_bonus = 1") + std::string(1500, ' ') + "\nPAWN_VALUE = 251\n");
    EXPECT_EQ(loadevp_var(longline.path.c_str()), 0);
    EXPECT_EQ(PAWN_VALUE, 251);
}

TEST_F(ParamFile, TuningVectorHoldsAtMostTwoHundred) {
    std::string all;
    for (int i = 0; paramlist[i].name; ++i)
        all += std::string(paramlist[i].name) + " ~ " + std::to_string(*paramlist[i].variable) + "\n";
    TempFile f(all);
    ASSERT_EQ(loadevp_var(f.path.c_str()), 1);
    // All 398 rows are flagged, but only the first 200 in table order go into the vector.
    EXPECT_EQ(evp_var2vector(), 200);
    Evp[0] = 99;
    EXPECT_EQ(evp_vector2var(), 200);
    EXPECT_EQ(EV_DIC_PENALTY_ope, 99);

    for (int i = 0; paramlist[i].name; ++i) paramlist[i].flag = 0;
    // With no flags, nothing is written back and the count is 0.
    EXPECT_EQ(evp_vector2var(), 0);
}

TEST(EvalText, EmptyLines) {
    // A null pointer, an empty string and whitespace-only text all count as empty; any other
    // character does not.
    EXPECT_EQ(isemptyline(nullptr), 1);
    EXPECT_EQ(isemptyline(""), 1);
    EXPECT_EQ(isemptyline(" \t\n"), 1);
    EXPECT_EQ(isemptyline("  x "), 0);
}

}  // namespace
}  // namespace dravona
