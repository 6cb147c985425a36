// Thinking lines in the UCI, xboard and console forms, the variation texts
// and the mate arithmetic.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/makemove.h"
#include "board/move_text.h"
#include "board/notation.h"
#include "board/position_text.h"
#include "base/settings.h"
#include "search/thinking.h"
#include "search/variation.h"
#include "test_util.h"

namespace dravona {

namespace {

using test::Record;

// Sets the GUI mode for one test and puts the old one back.
struct ModeGuard {
    // This holds the mode in effect before the guard, put back by the destructor even when a check
    // fails.
    int old;
    explicit ModeGuard(int mode) : old(GUI_mode) { GUI_mode = mode; }
    ~ModeGuard() { GUI_mode = old; }
};

std::string posted(int mode, const char* line, i32 score, u64 nodes, i32 depth, i32 kind, double seconds) {
    ModeGuard g(mode);
    // gui_post writes to stdout, so its text is captured; the guard restores the mode when the
    // function returns.
    testing::internal::CaptureStdout();
    gui_post(line, score, nodes, depth, kind, 0, 0, seconds);
    return testing::internal::GetCapturedStdout();
}

std::string console_line(i32 partial, i32 depth, i32 kind, i32 score, const char* line, double seconds,
                         u64 nodes) {
    // open_memstream gathers the output in a growing buffer. fclose flushes it and fixes data and
    // size, and the buffer is freed after it is copied.
    char* data = nullptr;
    size_t size = 0;
    std::FILE* f = open_memstream(&data, &size);
    foutput_thinkline(f, partial, depth, kind, score, line, seconds, nodes);
    std::fclose(f);
    std::string s(data, size);
    std::free(data);
    return s;
}

// The info lines after the first hold the fill rate, which depends on the
// table; this keeps the first line and whatever follows "hashfull".
std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

TEST(Thinking, MateArithmetic) {
    // -1 means "no mate": 31700, -31700 and 0 all give it, while 31701 still gives 200.
    EXPECT_EQ(ev2mate_in_n(32095), 3);    // mate in 3 for the side to move
    EXPECT_EQ(ev2mate_in_n(-32097), 2);   // mated in 2
    EXPECT_EQ(ev2mate_in_n(31701), 200);
    EXPECT_EQ(ev2mate_in_n(31700), -1);
    EXPECT_EQ(ev2mate_in_n(-31700), -1);
    EXPECT_EQ(ev2mate_in_n(0), -1);
    char buf[24];
    EXPECT_STREQ(llu2str(0, buf), "0");
    EXPECT_STREQ(llu2str(1234567, buf), "1234567");
    // The largest u64 has 20 digits, which fits buf with its terminator.
    EXPECT_STREQ(llu2str(18446744073709551615ull, buf), "18446744073709551615");
    EXPECT_DOUBLE_EQ(pawnsv(-384), -1.5);
}

// Kind 1 prints an exact score, 2 a lowerbound, 3 an upperbound. nps is nodes over seconds (5000 /
// 0.5 = 10000; 1 / 0.25 = 4), and 0 seconds gives 0. Centipawns come out as score*100/256
// truncated: 100 gives 39, 128 gives 50.
TEST(Thinking, UciLines) {
    std::string s = posted(MODE_UCI, "e2e4 e7e5 ", 32095, 5000, 7, 1, 0.5);
    EXPECT_EQ(first_line(s), "info depth 7 score mate 3 time 500 nodes 5000 nps 10000 pv e2e4 e7e5 ");
    EXPECT_NE(s.find("\ninfo hashfull "), std::string::npos);
    EXPECT_NE(s.find("\ninfo string +Mate_3 \n"), std::string::npos);

    s = posted(MODE_UCI, "e2e4 ", -32097, 10, 3, 1, 0.0);
    EXPECT_EQ(first_line(s), "info depth 3 score mate -2 time 0 nodes 10 nps 0 pv e2e4 ");
    EXPECT_NE(s.find("\ninfo string -Mate_2 \n"), std::string::npos);

    s = posted(MODE_UCI, "d2d4 ", 100, 42, 2, 1, 1.0);
    EXPECT_EQ(first_line(s), "info depth 2 score cp 39 time 1000 nodes 42 nps 42 pv d2d4 ");
    EXPECT_EQ(s.find("info string"), std::string::npos);

    s = posted(MODE_UCI, "g1f3 ", 128, 1, 5, 2, 0.25);
    EXPECT_EQ(first_line(s), "info depth 5 score cp 50 lowerbound time 250 nodes 1 nps 4 pv g1f3 ");
    EXPECT_NE(s.find("\ninfo string :-)\n"), std::string::npos);

    s = posted(MODE_UCI, "   ", -128, 1, 5, 3, 0.25);
    // A line of blanks drops the " pv" part entirely.
    EXPECT_EQ(first_line(s), "info depth 5 score cp -50 upperbound time 250 nodes 1 nps 4");
    EXPECT_NE(s.find("\ninfo string :-(\n"), std::string::npos);
}

TEST(Thinking, XboardLinesAndSilentModes) {
    // The time column is in centiseconds (1.234 s gives 123), and the mate text follows the moves.
    EXPECT_EQ(posted(MODE_XBOARD, "Nf3 Nf6 ", 32095, 123456, 9, 1, 1.234),
              " 9 32762     123    123456 Nf3 Nf6 +Mate_3 \n");
    EXPECT_EQ(posted(MODE_XBOARD, "e4 ", -32097, 5, 4, 1, 0.0), " 4 -32763       0         5 e4 -Mate_2 \n");
    EXPECT_EQ(posted(MODE_XBOARD, "d4 ", 100, 5, 12, 2, 0.5), "12    39      50         5 d4 :-)\n");
    // Console and adapter modes print nothing through gui_post.
    EXPECT_EQ(posted(MODE_CONSOLE, "d4 ", 100, 5, 12, 1, 0.5), "");
    EXPECT_EQ(posted(MODE_ADAPTER, "d4 ", 100, 5, 12, 1, 0.5), "");
}

TEST(Thinking, ConsoleLinesWrapAtTheScreenWidth) {
    // The seconds keep one decimal (1.25 gives 1.2), and a partial line (1) drops the colon after
    // the depth.
    EXPECT_EQ(console_line(0, 5, 1, 100, "e4 e5 ", 1.25, 1000),
              "      1000   5:      1.2    +0.39  e4 e5 \n");
    EXPECT_EQ(console_line(1, 5, 1, 32095, "e4 ", 0, 7), "         7   5       0.0   +Mat_3  e4 \n");
    EXPECT_EQ(console_line(0, 5, 2, 0, "e4 ", 0, 7), "         7   5       0.0      :-)  e4 \n");

    // Width 60 still wraps at 40 characters; words stay whole.
    const int old = Screen_width;
    Screen_width = 60;
    std::string words;
    for (int i = 0; i < 12; ++i) words += "Nf3xe5+ ";
    const std::string out = console_line(0, 1, 1, 0, words.c_str(), 0, 1);
    // The width is put back straight after the call, before any check, so later tests see the old
    // width.
    Screen_width = old;
    const std::string pad(35, ' ');
    const std::string body = out.substr(35);
    // Each chunk holds five words (39 characters), the rest follows after a
    // newline and 35 blanks.
    EXPECT_EQ(body, "Nf3xe5+ Nf3xe5+ Nf3xe5+ Nf3xe5+ Nf3xe5+\n" + pad +
                        "Nf3xe5+ Nf3xe5+ Nf3xe5+ Nf3xe5+ Nf3xe5+\n" + pad + "Nf3xe5+ Nf3xe5+ \n");
}

TEST(Thinking, VariationTexts) {
    Record r;
    ASSERT_TRUE(game_load_FEN("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", &r.pos, nullptr));
    build_allinfo(&r.pos);
    position_setcheckinfo(&r.pos);
    // The line e7e5 g1f3 b8c6, stored with its first move last, ended by a mark.
    variation v{};
    v.move[v.n++] = LINE_END_TT;
    const char* moves[] = {"e7e5", "g1f3", "b8c6"};
    u32 words[3];
    {
        // Each move word must be found in the position it is played from, so a second record walks
        // the line and r.pos stays at the root.
        Record walk;
        ASSERT_TRUE(game_load_FEN("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", &walk.pos, nullptr));
        build_allinfo(&walk.pos);
        position_setcheckinfo(&walk.pos);
        for (int i = 0; i < 3; ++i) {
            words[i] = findmove_fromstr(&walk.pos, moves[i]);
            ASSERT_NE(words[i], 0u);
            ASSERT_TRUE(makemove_verify(&walk.pos, words[i]));
        }
    }
    for (int i = 2; i >= 0; --i) v.move[v.n++] = words[i];
    char buf[VARIATION_TEXT_SIZE];
    soutput_pgn_variation(&r.pos, &v, buf, sizeof buf);
    // Black moves first, so "e5" has no number, the next full move is 2, and the TT mark prints as
    // "[TT]".
    EXPECT_STREQ(buf, "e5 2.Nf3 Nc6 [TT] ");
    soutput_uci_variation(buf, &v);
    EXPECT_STREQ(buf, "e7e5 g1f3 b8c6 ");
    char fen[FEN_TEXT_SIZE];
    // The FEN still matching the root shows that the text functions leave the position unchanged.
    EXPECT_STREQ(position_export_FEN(&r.pos, fen), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");

    variation empty{};
    // A variation with no moves and no mark gives an empty string.
    soutput_uci_variation(buf, &empty);
    EXPECT_STREQ(buf, "");
}

}  // namespace
}  // namespace dravona
