// The front end's pieces on their own: the tokenizer, the option store, game
// moves and their record, and the console texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "book/book.h"
#include "interface/console_text.h"
#include "interface/front_end.h"
#include "interface/game.h"
#include "interface/options.h"
#include "pelmoth_test_util.h"
#include "interface/engine_control.h"
#include "search/search_signals.h"
#include "base/settings.h"
#include "interface/tablebase.h"
#include "base/tokenizer.h"
#include "search/tt.h"

using namespace pelmoth_test;

namespace {

// Copies the text with its terminator into a writable buffer, because tokenizer_init takes a plain
// char pointer, then collects each word until tokenizer_done.
std::vector<std::string> tokens(const char* text, char separator) {
    std::vector<char> buffer(text, text + std::strlen(text) + 1);
    Tokenizer t;
    tokenizer_init(t, buffer.data(), separator);
    std::vector<std::string> out;
    while (!tokenizer_done(t)) out.emplace_back(next_token(t));
    return out;
}

TEST(Tokenizer, CutsAtItsSeparator) {
    using V = std::vector<std::string>;
    EXPECT_EQ(tokens("uci#isready", '#'), (V{"uci", "isready"}));
    EXPECT_EQ(tokens("go  depth 3", ' '), (V{"go", "depth", "3"}));
    // A run of separators before a word is passed over, and a single separator at the end yields
    // no further word.
    EXPECT_EQ(tokens("a##b#", '#'), (V{"a", "b"}));
    EXPECT_EQ(tokens("#uci", '#'), (V{"uci"}));
    // Only separators before a word are skipped: a command after "#" keeps its
    // blanks, and blanks to the end give one empty word.
    EXPECT_EQ(tokens("uci # isready", '#'), (V{"uci ", " isready"}));
    EXPECT_EQ(tokens("   ", ' '), (V{""}));
    EXPECT_EQ(tokens("go  ", ' '), (V{"go", ""}));
    EXPECT_EQ(tokens("", ' '), V{});
    // A newline ends a word.
    EXPECT_EQ(tokens("ab\ncd", ' ')[0], "ab");
}

TEST(Tokenizer, NumbersAreClampedTo32Bits) {
    EXPECT_EQ(word_number("123"), 123);
    EXPECT_EQ(word_number("-45x"), -45);
    EXPECT_EQ(word_number("abc"), 0);
    EXPECT_EQ(word_number(""), 0);
    // The value is past 2147483647 and is held at that limit; the lower limit is written as
    // -2147483647 - 1 because the literal 2147483648 does not fit in an int.
    EXPECT_EQ(word_number("99999999999999999999"), 2147483647);
    EXPECT_EQ(word_number("-99999999999999999999"), -2147483647 - 1);
}

TEST(Tokenizer, JoinedWordsStayInTheirBuffer) {
    // Eight bytes hold seven characters and the terminator. The empty word adds no blank, and "abc
    // defgh" would need nine characters, so only "abc def" fits.
    char out[8] = {};
    append_word(out, sizeof out, "abc");
    append_word(out, sizeof out, "");
    append_word(out, sizeof out, "defgh");
    EXPECT_STREQ(out, "abc def");
    char cut[16] = {};
    // The last argument takes at most three characters of the word.
    append_word(cut, sizeof cut, "abcdef", 3);
    EXPECT_STREQ(cut, "abc");
}

// Runs a line through the command table, as the read loop does.
void run(const char* line) {
    // Copies the line, terminator included, for the same reason as tokens: dispatch_line is given
    // a writable buffer.
    std::vector<char> buffer(line, line + std::strlen(line) + 1);
    dispatch_line(buffer.data());
}

class FrontEnd : public ::testing::Test {
protected:
    // Runs before each test, so every test starts from init_tables and game_init instead of from
    // globals a previous test changed.
    void SetUp() override {
        init_tables();
        game_init();
    }
};

TEST_F(FrontEnd, OptionsAreStoredWithinTheirRanges) {
    // Out-of-range values are clamped: MultiPV 0 becomes 1, split depth 12 becomes 10 and 1
    // becomes 4, and Threads 0 becomes 1 and 99 becomes 16.
    run("setoption name MultiPV value 0");
    EXPECT_EQ(engine.multiPV, 1);
    // The option name is matched here in lower case.
    run("setoption name multipv value 250");
    EXPECT_EQ(engine.multiPV, 250);
    run("setoption name Minimum Split Depth value 12");
    EXPECT_EQ(min_split_depth, 10);
    run("setoption name Minimum Split Depth value 1");
    EXPECT_EQ(min_split_depth, 4);
    run("setoption name Threads value 0");
    EXPECT_EQ(threads_in_use, 1);
    run("setoption name Threads value 99");
    EXPECT_EQ(threads_in_use, 16);
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(evaluator_ready(evaluators[i])) << i;
    run("setoption name Threads value 2");
    EXPECT_EQ(threads_in_use, 2);
    // After the drop from 16 threads to 2, evaluator 2 is no longer ready.
    EXPECT_FALSE(evaluator_ready(evaluators[2]));
    run("setoption name UCI_Chess960 value TRUE");
    EXPECT_TRUE(option_chess960);
    // Only a spelling of "true" turns the option on; "yes" leaves it off.
    run("setoption name UCI_Chess960 value yes");
    EXPECT_FALSE(option_chess960);
    run("setoption name Ponder value true");
    EXPECT_TRUE(option_ponder);
    run("setoption name Ponder value false");
    EXPECT_FALSE(option_ponder);
    run("setoption name OwnBook value false");
    EXPECT_FALSE(own_book);
    // Words before "name" are passed over; a name without a value does nothing.
    run("setoption junk name MultiPV value 3");
    EXPECT_EQ(engine.multiPV, 3);
    run("setoption name MultiPV");
    run("setoption name MultiPV value");
    // Without the word "name" the line sets nothing, so MultiPV stays 3.
    run("setoption MultiPV value 7");
    EXPECT_EQ(engine.multiPV, 3);
}

TEST_F(FrontEnd, TablebaseOptionsAreKeptThoughNothingUsesThem) {
    tb_set_defaults();
    run("setoption name DravonaTbCache value 1000");
    // Cache sizes are clamped: 1000 becomes 256 and 2 becomes 4.
    EXPECT_EQ(tb_settings.cacheMb, 256);
    run("setoption name DravonaTbCache value 2");
    EXPECT_EQ(tb_settings.cacheMb, 4);
    run("setoption name DravonaTbCompression value CP2");
    EXPECT_EQ(tb_settings.compression, 2);
    // An unknown compression or usage word keeps the previous value.
    run("setoption name DravonaTbCompression value cp9");
    EXPECT_EQ(tb_settings.compression, 2);
    run("setoption name Tablebase Usage value everywhere");
    EXPECT_EQ(tb_settings.usage, 3);
    run("setoption name Tablebase Usage value sometimes");
    EXPECT_EQ(tb_settings.usage, 3);
    // The path is the rest of the line, with its blanks and semicolons kept.
    run("setoption name DravonaTbPath value /a;/b c");
    EXPECT_EQ(tb_settings.path, "/a;/b c");
    EXPECT_TRUE(tb_settings.changed);
    const std::string longPath = "setoption name DravonaTbPath value " + std::string(1500, 'p');
    run(longPath.c_str());
    // Of a 1500-character path, 1023 characters are stored.
    EXPECT_EQ(tb_settings.path.size(), 1023u);
}

TEST_F(FrontEnd, ClearHashEmptiesTheTable) {
    // Allocates only when no table exists yet. The entry is then found at the stored key masked by
    // tt_entry_mask.
    if (!tt_table) tt_init(8);
    tt_store_lower(0x1234, 0x5678, 10, 50, 0, 0);
    ASSERT_NE(tt_table[0x1234 & tt_entry_mask].check, 0u);
    // "clear hash" is a name with no value, yet it still acts.
    run("setoption name clear hash");
    EXPECT_EQ(tt_table[0x1234 & tt_entry_mask].check, 0u);
}

TEST_F(FrontEnd, GameRecordHoldsOnlyMovesSinceTheLastIrreversibleOne) {
    // Pawn moves are irreversible, so after e2e4 e7e5 the record is empty; the two knight moves
    // after them count 2.
    run("position startpos moves e2e4 e7e5");
    EXPECT_EQ(game.ply, 0);
    run("position startpos moves g1f3 g8f6");
    EXPECT_EQ(game.ply, 2);
    run("position startpos moves g1f3 g8f6 e2e4");
    EXPECT_EQ(game.ply, 0);
    run("position fen 4k3/8/8/8/8/8/8/4K3 w - - moves e1e2 e8e7");
    EXPECT_EQ(game.ply, 2);
}

TEST_F(FrontEnd, AFullRecordStartsAgainWithoutLosingTheGame) {
    // 600 reversible plies: the record fills at 512 and starts again.
    std::string line = "position startpos moves";
    for (int i = 0; i < 150; ++i) line += " g1f3 g8f6 f3g1 f6g8";
    run(line.c_str());
    // The cycle of 150 × 4 plies comes back to the start position, and the record keeps 600 − 512
    // = 88 plies.
    EXPECT_EQ(game.ply, 600 - GAME_RECORD_SIZE);
    EXPECT_EQ(fen_of(game.root).rfind("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", 0), 0u);
    EXPECT_TRUE(game.root.state->flags & FLAG_DRAW);  // the fifty-move rule
    // rule50 keeps counting all 600 plies, far past the hundred that set FLAG_DRAW.
    EXPECT_EQ(game.root.state->rule50, 600);
    // A line holding only a move is played on the current game; as a pawn move it empties the
    // record.
    run("e2e4");
    EXPECT_EQ(game.ply, 0);
}

TEST_F(FrontEnd, FenTextIsBounded) {
    const std::string junk = "position fen " + std::string(2000, 'r') + " w - - moves e2e4";
    testing::internal::CaptureStdout();
    run(junk.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "illegal FEN\n");
    // The failed FEN leaves the start position from SetUp in place. rfind with position 0 checks
    // for a prefix.
    EXPECT_EQ(fen_of(game.root).rfind("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", 0), 0u);
}

TEST(ConsoleText, ClockAndLineTexts) {
    char buffer[PV_TEXT_SIZE];
    // 59999 ms is cut down to whole seconds, and 6000000 ms shows as 100 minutes with no wrap.
    EXPECT_STREQ(format_time(59999, buffer), "00:59");
    EXPECT_STREQ(format_time(60000, buffer), "01:00");
    EXPECT_STREQ(format_time(6000000, buffer), "100:00");
    EXPECT_STREQ(format_time(0, buffer), "00:00");
    auto pos = board(START_FEN);
    const Move none[1] = {0};
    EXPECT_STREQ(format_pv(none, *pos, buffer), "");
    const std::string before = fen_of(*pos);
    std::deque<PositionState> states;
    const Move e4 = find_move(*pos, "e2e4");
    std::vector<Move> line{e4};
    {
        auto after = board("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
        line.push_back(find_move(*after, "e7e5"));
    }
    line.push_back(0);
    EXPECT_STREQ(format_pv(line.data(), *pos, buffer), "e4 e5");
    // format_pv leaves the position as it found it.
    EXPECT_EQ(fen_of(*pos), before);
    // A move that is not legal where it stands ends the line.
    const Move bad[3] = {e4, e4, 0};
    // The second e4 is not legal with Black to move, so the text stops after "e4 " and the board
    // is unchanged.
    EXPECT_STREQ(format_pv(bad, *pos, buffer), "e4 ");
    EXPECT_EQ(fen_of(*pos), before);
}

TEST(ConsoleText, LongLinesStopAtOneHundredMoves) {
    auto pos = board(START_FEN);
    std::vector<Move> line;
    // A deque keeps each PositionState at a fixed address as elements are added at the back, and
    // do_move is given a reference to one.
    std::deque<PositionState> states;
    const char* cycle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 120; ++i) {
        const Move m = find_move(*pos, cycle[i % 4]);
        line.push_back(m);
        states.emplace_back();
        do_move(*pos, m, states.back());
        update_check_info(*pos);
    }
    // Undoes the moves in reverse order so that format_pv starts from the start position.
    for (int i = 119; i >= 0; --i) undo_move(*pos, line[i]);
    line.push_back(0);
    char buffer[PV_TEXT_SIZE];
    const std::string text = format_pv(line.data(), *pos, buffer);
    // The line holds 120 moves, yet the text has exactly 100 blanks.
    EXPECT_EQ(std::count(text.begin(), text.end(), ' '), 100);
    EXPECT_EQ(text.substr(0, 12), "Nf3 Nf6 Ng1 ");
}

}  // namespace
