/*
 * Tests the evaluation's text views: the itemised score printout, the bitboard panel set with its
 * caption and rank layout, and the pawn and piece pages. Each test starts from a freshly readied
 * evaluation through the EvalTest fixture, loads a position from FEN and compares the printed
 * lines with fixed expected text. Printers that take a FILE pointer are captured through a
 * temporary file that is read back. Printers that write to standard output are captured with
 * gtest's stdout capture.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "eval/debug_views.h"
#include "eval_test_util.h"

namespace dravona {
namespace {

using EvalViews = test::EvalTest;

// Splits text at newlines. getline fails at the end of the stream, so a trailing newline adds no
// empty last element and the vector holds exactly the printed lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Gives the printer a temporary file, rewinds it and reads it back one byte at a time until EOF,
// so the result is everything the printer wrote. Closing the file removes it.
std::string captured(void (*print)(std::FILE*, position_record*), position_record* pos) {
    std::FILE* f = std::tmpfile();
    print(f, pos);
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
    return text;
}

TEST_F(EvalViews, ItemsOfALonePawn) {
    // Worked by hand: e2 passer advance values (-13 - 4) * 17 / 32 = -9 and
    // (-15 - 7) * 17 / 32 = -11, 157 % of -11 = -17; pawn structure: open
    // isolated -2, one island -36, the hole e3 -20, square value -40; a pawn
    // up: 260; the kings stand equally far from the centre line.
    test::Record r;
    // White king e1, pawn e2, Black king e8, White to move.
    ASSERT_TRUE(test::load(&r.pos, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"));
    const std::vector<std::string> white = {
        "               pin_wscore =      0",
        "          pressure_wscore =      0",
        "         badbishop_wscore =      0",
        "             piece_wscore =      0",
        "     king_location_wscore =      0",
        "  pawn_passed_wscore_stat =    -17",
        "             pec->score_o =    -98",
        "            material_eval =    260",
        "           total after...",
        "               exceptions =    145",
        "               turn bonus =    172",
        "      potential corrected =    172",
    };
    // With White to move the exceptions total of 145 becomes 172 after the turn bonus, a step of
    // +27.
    EXPECT_EQ(lines_of(captured(eval_print_items, &r.pos)), white);

    // The same men with Black to move. Every item above the turn bonus only changes sign. The turn
    // bonus takes -145 to -118, again a step of +27, so that term is not a sign-mirror of the
    // White-to-move case.
    ASSERT_TRUE(test::load(&r.pos, "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1"));
    const std::vector<std::string> black = {
        "               pin_wscore =      0",
        "          pressure_wscore =      0",
        "         badbishop_wscore =      0",
        "             piece_wscore =      0",
        "     king_location_wscore =      0",
        "  pawn_passed_wscore_stat =     17",
        "             pec->score_o =     98",
        "            material_eval =   -260",
        "           total after...",
        "               exceptions =   -145",
        "               turn bonus =   -118",
        "      potential corrected =   -118",
    };
    EXPECT_EQ(lines_of(captured(eval_print_items, &r.pos)), black);
}

TEST_F(EvalViews, PanelsLayOutRanksFromTheTop) {
    auto set = std::make_unique<bc_set>();
    bc_add(set.get(), 0, "empty");
    // Captions are cut to fifteen characters, and an all-ones board marks every square.
    bc_add(set.get(), ~u64{0}, "a caption longer than fifteen");
    bc_add(set.get(), sq_bit(A1) | sq_bit(H8), "corners");
    EXPECT_STREQ(set->panel[1].line[0], "a caption longe");
    EXPECT_STREQ(set->panel[0].line[5], "- - - - - - - - ");
    EXPECT_STREQ(set->panel[1].line[3], "o o o o o o o o ");
    EXPECT_EQ(set->panel[2].line[8][0], 'o');    // a1: first character of the last rank line
    EXPECT_EQ(set->panel[2].line[1][14], 'o');   // h8: fifteenth character of the first
    EXPECT_STREQ(set->panel[2].line[4], "- - - - - - - - ");

    // Panels 3 to 59 are offered. The set stops growing at 50 panels.
    for (int i = 3; i < 60; ++i) bc_add(set.get(), 0, "x");
    EXPECT_EQ(set->count, 50u);   // the 51st and later are dropped

    // With this layout bc_show prints two panels a row, each 18 characters wide: the 16 board
    // characters and two spaces.
    set_dbg_format(2, 2, 16, 2);
    auto two = std::make_unique<bc_set>();
    bc_add(two.get(), sq_bit(A1), "left");
    bc_add(two.get(), sq_bit(H8), "right");
    bc_add(two.get(), 0, "third");
    std::FILE* f = std::tmpfile();
    bc_show(f, two.get());
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
    const std::string blank = "- - - - - - - -   ";
    // Each row of panels is a caption line, a blank line, eight rank lines and two blank lines.
    // The lone third panel still gets a full row of its own. a1 opens the last rank line of
    // "left", and h8 closes the first rank line of "right".
    std::string expected = "left              right             \n\n";
    expected += blank + "- - - - - - - o   \n";
    for (int i = 0; i < 6; ++i) expected += blank + blank + "\n";
    expected += "o - - - - - - -   " + blank + "\n\n\n";
    expected += "third             \n\n";
    for (int i = 0; i < 8; ++i) expected += blank + "\n";
    expected += "\n\n";
    EXPECT_EQ(text, expected);

    // An empty set prints nothing: the file position is still 0 after bc_show.
    auto none = std::make_unique<bc_set>();
    f = std::tmpfile();
    bc_show(f, none.get());
    EXPECT_EQ(std::ftell(f), 0);
    std::fclose(f);
}

TEST_F(EvalViews, PawnAndPiecePages) {
    test::Record r;
    // White pawns a2, b3 and c4; Black pawns a7 and b6.
    ASSERT_TRUE(test::load(&r.pos, "4k3/p7/1p6/8/2P5/1P6/P7/4K3 w - - 0 1"));
    testing::internal::CaptureStdout();
    show_passers_candidates_helpers_tacklers(&r.pos);
    const std::vector<std::string> pawns = lines_of(testing::internal::GetCapturedStdout());
    // Two groups of four panels: caption, blank, eight ranks, two blanks.
    ASSERT_EQ(pawns.size(), 2u * 12u);
    EXPECT_EQ(pawns[0], "white passers     white candidate   white helpers     white tacklers    ");
    EXPECT_EQ(pawns[12], "black passers     black candidate   black helpers     black tacklers    ");
    // c4 is White's candidate, b3 its helper, b6 its tackler (rank 8 is line 2).
    EXPECT_EQ(pawns[4], "- - - - - - - -   - - - - - - - -   - - - - - - - -   - o - - - - - -   ");
    EXPECT_EQ(pawns[7], "- - - - - - - -   - - - - - - - -   - o - - - - - -   - - - - - - - -   ");
    EXPECT_EQ(pawns[6], "- - - - - - - -   - - o - - - - -   - - - - - - - -   - - - - - - - -   ");

    testing::internal::CaptureStdout();
    show_internals(&r.pos);
    const std::vector<std::string> pieces = lines_of(testing::internal::GetCapturedStdout());
    ASSERT_EQ(pieces.size(), 5u * 12u);   // fourteen panels, three a line
    EXPECT_EQ(pieces[0], "white pawns       white knights     white bishops     ");
    EXPECT_EQ(pieces[48], "black king        black pieces      ");
    EXPECT_EQ(pieces[50], "- - - - o - - -   - - - - o - - -   ");   // rank 8: the king e8
    EXPECT_EQ(pieces[57], "- - - - - - - -   - - - - - - - -   ");
}

}  // namespace
}  // namespace dravona
