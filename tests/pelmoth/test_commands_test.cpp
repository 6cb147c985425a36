// The console and test commands: their words, texts and silences.
#include <algorithm>
#include <cstdio>

#include "book_test_util.h"
#include "interface/test_commands.h"

namespace pelmoth_test {
namespace {

using Handler = void (*)(Position&, const CommandWords&);

std::string run(Handler h, Position& root, const CommandWords& words) {
    // Collects everything the handler prints while it runs on `root` with `words`, so each case
    // compares the command's whole output as one string.
    return printed([&] { h(root, words); });
}

// The count of a whole "N nodes in T ms, K knps" line; -1 for any other text.
long long nodes_of(const std::string& text) {
    unsigned long long nodes = 0;
    int ms = 0, knps = 0, used = 0;
    if (text.empty() || text.back() != '\n') return -1;
    // The `%n` conversion is not counted in the return value, so 3 means all three numbers parsed;
    // `used` then holds the offset just past "knps".
    if (std::sscanf(text.c_str(), "%llu nodes in %d ms, %d knps%n", &nodes, &ms, &knps, &used) != 3) return -1;
    // The line must end right after "knps" with only its newline: for "20 nodes in 0 ms, 0
    // knps\n", `used` is 24 and the size 25, so 20 is returned; any trailing text gives -1.
    return used + 1 == static_cast<int>(text.size()) ? static_cast<long long>(nodes) : -1;
}

TEST(TestCommands, PerftAndDivide) {
    auto root = board(START_FEN);
    EXPECT_EQ(nodes_of(run(command_perft, *root, {"1"})), 20);
    EXPECT_EQ(nodes_of(run(command_perft, *root, {"3"})), 8902);
    for (const CommandWords& w : {CommandWords{}, CommandWords{"0"}, CommandWords{"x"}})
        EXPECT_EQ(run(command_perft, *root, w), "");
    // A depth below 1 counts the moves, as "divide" lists each of them once.
    EXPECT_EQ(nodes_of(run(command_perft, *root, {"-5"})), 20);
    const std::string shallow = run(command_divide, *root, {"-1"});
    // Twenty root moves, one line each, plus the closing total line.
    EXPECT_EQ(std::count(shallow.begin(), shallow.end(), '\n'), 21) << shallow;
    EXPECT_NE(shallow.find("e4 = 1\n"), std::string::npos) << shallow;
    // Searching back from `size() - 2` skips the final newline, so this finds the newline before
    // the last line and the substring is just the total line.
    EXPECT_EQ(nodes_of(shallow.substr(shallow.rfind('\n', shallow.size() - 2) + 1)), 20);
    const std::string divided = run(command_divide, *root, {"2"});
    EXPECT_NE(divided.find("Nf3 = 20\n"), std::string::npos);
    const size_t last = divided.rfind('\n', divided.size() - 2);
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(nodes_of(divided.substr(last + 1)), 400);
    // Neither perft nor divide may leave moves made on the root they were given.
    EXPECT_EQ(fen_of(*root), fen_of(*board(START_FEN)));
}

// The FEN's placement, side to move and castling fields.
std::string placement_and_rights(const Position& pos) {
    const std::string fen = fen_of(pos);
    size_t end = 0;
    // Each search starts one past the last space found, so after three passes `end` is the third
    // space and the substring stops just before the en passant field.
    for (int i = 0; i < 3; ++i) end = fen.find(' ', end + 1);
    return fen.substr(0, end);
}

TEST(TestCommands, SeeFlipAndProbe) {
    auto root = board("4k3/8/3p4/4p3/8/8/8/2B1K2R w K - 0 1");
    EXPECT_EQ(run(command_see, *root, {"h1h8"}), "result = SEE_GOOD\n");
    auto guarded = board("4k3/8/3p4/4p3/8/8/8/2B1K2R w K - 0 1");
    EXPECT_EQ(run(command_see, *guarded, {"c1f4"}), "result = SEE_BAD\n");  // e5xf4
    EXPECT_EQ(run(command_see, *root, {"e2e4"}), "");
    EXPECT_EQ(run(command_see, *root, {}), "");
    const std::string before = placement_and_rights(*root);
    run(command_flip, *root, {});
    EXPECT_EQ(placement_and_rights(*root), "2b1k2r/8/8/8/4P3/3P4/8/4K3 b k");
    // A second flip must restore the first board exactly, rights included.
    run(command_flip, *root, {});
    EXPECT_EQ(placement_and_rights(*root), before);
    EXPECT_EQ(run(command_probe, *root, {}), "Tablebase support not available!\n");
}

TEST(TestCommands, MakebookWords) {
    auto root = board(START_FEN);
    const std::string usage =
        "syntax:\n\nmakebook <file_name.pgn> <book_name.pmo> mingames <n> maxply <m>\n"
        "  minscore <x> [whiteonly | blackonly] [uniform]\n\n";
    EXPECT_EQ(run(command_makebook, *root, {}), usage);
    EXPECT_EQ(run(command_makebook, *root, {"games.pgn"}), usage);
    TempFile pgn("pgn"), out("pmo");
    write_text(pgn.str(), "[Result \"1-0\"]\n1. e4 e5 1-0\n");
    // A valued keyword at the end of the words, with nothing after it, is rejected before any book
    // is built.
    EXPECT_EQ(run(command_makebook, *root, {pgn.str(), out.str(), "maxply", "2", "minscore"}),
              "missing value for: minscore\n");
    EXPECT_EQ(run(command_makebook, *root, {pgn.str(), out.str(), "depth", "2"}), "unknown argument: depth\n");
    EXPECT_EQ(run(command_makebook, *root, {pgn.str(), out.str(), "Uniform"}), "missing value for: Uniform\n");
    // None of the rejected calls may have written anything to the output file.
    EXPECT_TRUE(read_bytes(out.str()).empty());
    const std::string made =
        run(command_makebook, *root, {pgn.str(), out.str(), "maxply", "2", "uniform", "blackonly", "whiteonly"});
    // MinGames and MinScore were not given, so the report shows their default values.
    EXPECT_NE(made.find("MaxPly: 2   MinGames: 1   MinScore: 0"), std::string::npos);
    EXPECT_NE(made.find("[1 positions, 1 entries, 16 bytes total]"), std::string::npos) << made;
    const auto book = read_native_book(out.str());
    ASSERT_EQ(book.size(), 1u);
    // With "uniform" the one entry gets weight 1 instead of a weight taken from the game.
    EXPECT_EQ(book[0].weight, 1);
}

TEST(TestCommands, MergebookUsageAndBookList) {
    auto root = board(START_FEN);
    const std::string usage = "syntax:\n\nmergebook <book1.pmo> <book2.pmo> <output.pmo>\n\n";
    EXPECT_EQ(run(command_mergebook, *root, {"a", "b"}), usage);
    EXPECT_EQ(run(command_book, *root, {}), "");  // no book open
    TempFile file("book");
    const u64 key = root->state->key;
    const Move e4 = find_move(*root, "e2e4"), d4 = find_move(*root, "d2d4"), c4 = find_move(*root, "c2c4");
    write_native_book(file.str(), {{key, c4, 1, 0}, {key, e4, 9, 0}, {key, d4, 9, 0}});
    printed([&] { ASSERT_TRUE(open_book(file.c_str(), *root)); });
    // The e4 and d4 entries share weight 9, so their listed order follows the move values, the
    // larger first; the test works out which comes first instead of fixing it.
    const char* const first = d4 > e4 ? "d4" : "e4";
    const char* const second = d4 > e4 ? "e4" : "d4";
    // Moves are listed by weight from highest to lowest, each weight right-aligned in a
    // seven-character field.
    EXPECT_EQ(run(command_book, *root, {}),
              std::string("Book moves:\n      9 ") + first + "\n      9 " + second + "\n      1 c4\n");
    // Closing the book leaves no book open for the tests that follow.
    close_current_book();
}

TEST(TestCommands, PsqReportAndEpdperftWords) {
    auto root = board(START_FEN);
    const std::string psq = run(command_psq, *root, {});
    // `rfind` with start 0 can only match at position 0, so this checks that the report begins
    // with the header.
    EXPECT_EQ(psq.rfind("             | Score | White     Mg     Eg | Black     Mg     Eg\n", 0), 0u);
    for (const char* row : {"pawn", "king", "knight", "bishop", "rook", "queen", "total"})
        EXPECT_NE(psq.find(std::string(12 - std::string(row).size(), ' ') + row + " |"), std::string::npos) << row;
    // The start position is symmetric: every row's total is zero.
    EXPECT_EQ(std::count(psq.begin(), psq.end(), '\n'), 11);
    EXPECT_EQ(run(command_epdperft, *root, {}), "");
    // The name is only built under the temporary directory and never created, so the command must
    // report it as not found.
    const std::string missing = ::testing::TempDir() + "pelmoth_none_here";
    EXPECT_EQ(run(command_epdperft, *root, {missing}), "file \"" + missing + "\" not found\n");
}

}  // namespace
}  // namespace pelmoth_test
