// Games, results and moves read from PGN text.
#include <deque>
#include <memory>

#include "book_test_util.h"
#include "book/pgn_reader.h"

namespace pelmoth_test {
namespace {

struct Game {
    int result;
    std::vector<std::string> moves;  // coordinate text of the moves read
    bool endedOnIllegal;
};

// Reads every game of `text`, playing each game's moves from the start position.
std::vector<Game> read_games(const std::string& text, int firstResult = 99) {
    TempFile file("pgn");
    write_text(file.str(), text);
    auto reader = std::make_unique<PgnReader>();
    reader->file = std::fopen(file.c_str(), "r");
    EXPECT_NE(reader->file, nullptr);
    std::vector<Game> games;
    int result = firstResult;
    while (read_pgn_game(*reader, result)) {
        Game g{result, {}, false};
        auto pos = board(START_FEN);
        std::deque<PositionState> states;
        Move m = 0;
        while (next_pgn_move(*reader, *pos, m)) {
            g.moves.push_back(move_text(m));
            states.emplace_back();
            do_move(*pos, m, states.back());
            update_check_info(*pos);
        }
        g.endedOnIllegal = m != 0;
        games.push_back(g);
    }
    std::fclose(reader->file);
    return games;
}

using Moves = std::vector<std::string>;

TEST(PgnReader, ResultsFromTheResultTag) {
    // The tag line that ends one game's moves is the first tag of the next
    // game, so a Result tag standing first is not lost.
    const auto games = read_games(
        "[Event \"a\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n\n"
        "[Event \"b\"]\n[Result \"1/2-1/2\"]\n\n1. d4 d5 1/2-1/2\n\n"
        "[Event \"c\"]\n\n1. c4 *\n\n"
        "[Result \"0-1\"]\n1. f3 e5 2. g4 Qh4# 0-1");  // no final line break
    ASSERT_EQ(games.size(), 4u);
    EXPECT_EQ(games[0].result, 1);
    EXPECT_EQ(games[0].moves, (Moves{"e2e4", "e7e5"}));
    EXPECT_EQ(games[1].result, 0);
    EXPECT_EQ(games[2].result, 0);  // no Result tag: the previous result stays
    EXPECT_EQ(games[2].moves, (Moves{"c2c4"}));
    EXPECT_EQ(games[3].result, -1);
    EXPECT_EQ(games[3].moves, (Moves{"f2f3", "e7e5", "g2g4", "d8h4"}));
}

TEST(PgnReader, MoveTextOverLinesCommentsAndBlankLines) {
    const auto games = read_games(
        "[Result \"1-0\"]\n"
        "1. e4 e5 2. Nf3\n"
        "Nc6 {a comment of\n several words} 3.Bb5 a6\n"
        "\n"
        "4. Ba4 $1 Nf6!? 5. O-O 1-0\n"
        "[Result \"0-1\"]\n"
        "1. d4 {unclosed");
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0].moves, (Moves{"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6", "e1g1"}));
    EXPECT_FALSE(games[0].endedOnIllegal);
    EXPECT_EQ(games[1].moves, (Moves{"d2d4"}));
}

TEST(PgnReader, IllegalMoveEndsTheGame) {
    // The knight on c3 is pinned: c3d5 parses but may not be played.
    const auto games = read_games("[Result \"1-0\"]\n1. e4 e6 2. d4 Bb4+ 3. Nc3 Nf6 4. c3d5 Nxe4 1-0\n");
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].moves, (Moves{"e2e4", "e7e6", "d2d4", "f8b4", "b1c3", "g8f6"}));
    EXPECT_TRUE(games[0].endedOnIllegal);
}

TEST(PgnReader, OddFilesGiveNoGameOrHarmlessOnes) {
    EXPECT_TRUE(read_games("").empty());
    EXPECT_TRUE(read_games("[Event \"only tags\"]\n[Result \"1-0\"]\n").empty());
    std::string binary;
    for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 131 + 7) & 0xFF));
    for (const Game& g : read_games(binary)) EXPECT_LT(g.moves.size(), 400u);
    // 100 KB of move text on one line: read up to the buffer, never beyond.
    std::string longGame = "[Result \"1-0\"]\n";
    for (int i = 0; i < 6000; ++i) longGame += "1. Nf3 Nf6 2. Ng1 Ng8 ";
    const auto games = read_games(longGame + "\n");
    ASSERT_EQ(games.size(), 1u);
    EXPECT_GT(games[0].moves.size(), 1000u);
    EXPECT_LT(games[0].moves.size(), 32768u / 4);
}

}  // namespace
}  // namespace pelmoth_test
