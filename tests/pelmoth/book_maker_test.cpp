// Books made from PGN games, the builder's counters, filters and merging.
#include <algorithm>
#include <climits>
#include <deque>

#include "book/book_maker.h"
#include "book_test_util.h"

namespace pelmoth_test {
namespace {

// Pairs the text make_book prints with the entries it wrote.
struct MakeResult {
    std::string output;
    std::vector<BookEntry> book;
};

// Writes the PGN to a temporary file, sets up the tables, runs make_book on that file with the
// given limits while capturing everything it prints, and reads back the book it wrote.
MakeResult make(const std::string& pgn, int maxply, ColourFilter filter = ColourFilter::Both, bool uniform = false,
                int mingames = 1, int minscore = 0) {
    init_tables();
    TempFile in("pgn"), out("pmo");
    write_text(in.str(), pgn);
    MakeResult r;
    r.output = printed([&] { make_book(in.c_str(), out.c_str(), maxply, mingames, minscore, filter, uniform); });
    r.book = read_native_book(out.str());
    return r;
}

// One short game that White wins; the draw below has the same moves.
const char* const white_win = "[Event \"x\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n";
const char* const draw = "[Event \"x\"]\n[Result \"1/2-1/2\"]\n\n1. e4 e5 2. Nf3 Nc6 1/2-1/2\n";

TEST(MakeBook, OneWonGameKeepsTheWinnersMove) {
    const MakeResult r = make(white_win, 2);
    EXPECT_NE(r.output.find("Input: \""), std::string::npos);
    EXPECT_NE(r.output.find("MaxPly: 2   MinGames: 1   MinScore: 0\n"), std::string::npos);
    // The single kept position yields one entry of 16 bytes.
    EXPECT_NE(r.output.find(" [1 positions, 1 entries, 16 bytes total]\n\n"), std::string::npos) << r.output;
    // A maxply of 2 covers both e4 and e5, but only e4 is kept, because the losing side's move
    // scores nothing.
    ASSERT_EQ(r.book.size(), 1u);
    auto start = board(START_FEN);
    EXPECT_EQ(r.book[0].key, start->state->key);
    EXPECT_EQ(r.book[0].move, find_move(*start, "e2e4"));
    EXPECT_EQ(r.book[0].weight, 2);  // one win, in half points
    EXPECT_EQ(r.book[0].score, 0);

    // With uniform set, the same entry gets a weight of 1 instead of 2.
    const MakeResult uniform = make(white_win, 2, ColourFilter::Both, true);
    ASSERT_EQ(uniform.book.size(), 1u);
    EXPECT_EQ(uniform.book[0].weight, 1);
}

TEST(MakeBook, ColourFilters) {
    auto pos = board(START_FEN);
    std::deque<PositionState> states;
    const u64 startKey = pos->state->key;
    // The keys come from a real position after each move, so each row can name the positions its
    // filter keeps.
    play(*pos, states, {"e2e4"});
    const u64 afterE4 = pos->state->key;
    struct Row {
        ColourFilter filter;
        std::vector<u64> keys;
    };
    // A draw credits both sides, so Both keeps the start position (White's e4) and the position
    // after e4 (Black's e5), while each single-colour filter keeps only its own side's position.
    const Row rows[] = {
        {ColourFilter::Both, {startKey, afterE4}},
        {ColourFilter::WhiteOnly, {startKey}},
        {ColourFilter::BlackOnly, {afterE4}},
    };
    for (const Row& row : rows) {
        const MakeResult r = make(draw, 2, row.filter);
        std::vector<u64> keys;
        for (const BookEntry& e : r.book) keys.push_back(e.key);
        std::sort(keys.begin(), keys.end());
        std::vector<u64> expected = row.keys;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(keys, expected);
        for (const BookEntry& e : r.book) EXPECT_EQ(e.weight, 1);  // a draw scores one half point
    }
}

TEST(MakeBook, MinGamesAndMaxPly) {
    const std::string two = std::string(white_win) + "\n" + white_win;
    // A mingames of 2 over two copies of the game keeps the moves seen in both, and a maxply of 4
    // reaches Nf3.
    const MakeResult r = make(two, 4, ColourFilter::Both, false, 2);
    // e4 and Nf3, each played twice and won twice; Black's moves scored nothing.
    ASSERT_EQ(r.book.size(), 2u);
    // Two wins at two half points each give a weight of 4.
    for (const BookEntry& e : r.book) EXPECT_EQ(e.weight, 4);
    EXPECT_TRUE(make(white_win, 4, ColourFilter::Both, false, 2).book.empty());
    // The ply limit bounds nothing but the game: the largest one reads it whole.
    EXPECT_EQ(make(white_win, INT_MAX).book.size(), 2u);
    // A negative ply limit reads no moves at all.
    EXPECT_TRUE(make(white_win, -1).book.empty());
}

TEST(MakeBook, MissingEmptyAndBinaryInput) {
    init_tables();
    TempFile out("pmo");
    const std::string missing = ::testing::TempDir() + "pelmoth_no_such.pgn";
    // A missing input prints only the read error and leaves no bytes in the output file.
    EXPECT_EQ(printed([&] { make_book(missing.c_str(), out.c_str(), 20, 1, 0, ColourFilter::Both, false); }),
              "Error reading \"" + missing + "\"\n");
    EXPECT_TRUE(read_bytes(out.str()).empty());
    // An empty PGN still produces a summary that reports zero positions.
    EXPECT_NE(make("", 20).output.find("[0 positions, 0 entries, 0 bytes total]"), std::string::npos);
    std::string binary;
    // These 8192 bytes from i*197+3 are not PGN, and make_book must still finish and print its
    // summary.
    for (int i = 0; i < 8192; ++i) binary.push_back(static_cast<char>((i * 197 + 3) & 0xFF));
    EXPECT_NE(make(binary, 20).output.find("bytes total]"), std::string::npos);
}

TEST(MakeBook, UncreatableBookReportsTheError) {
    init_tables();
    TempFile in("pgn");
    write_text(in.str(), white_win);
    // The parent directory does not exist, so the file cannot be created: the error is printed
    // with errno and no summary follows.
    const std::string bad = ::testing::TempDir() + "pelmoth_no_dir/x.pmo";
    const std::string text =
        printed([&] { make_book(in.c_str(), bad.c_str(), 2, 1, 0, ColourFilter::Both, false); });
    EXPECT_NE(text.find("Error creating output file \"" + bad + "\", errno="), std::string::npos);
    EXPECT_EQ(text.find("bytes total"), std::string::npos);
}

TEST(MakeBook, WriteErrorsAreReported) {
    // /dev/full opens, but writes to it fail; systems without it skip the test.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (!full) GTEST_SKIP() << "no /dev/full";
    std::fclose(full);
    BookBuilder b;
    // The BookEntry initialisers here and below give the key, the move, a games count and a
    // half-point count, as the summing tests show.
    for (u32 i = 0; i < 1000; ++i) book_builder_add(b, BookEntry{i, 1, 1, 2});
    const std::string text = printed([&] { EXPECT_FALSE(write_book(b, "/dev/full", 1, 0, false)); });
    EXPECT_NE(text.find("Error writing output file"), std::string::npos) << text;
    EXPECT_EQ(text.find("bytes total"), std::string::npos);
}

TEST(BookBuilder, KeepsKeysSortedAndMovesInFirstSeenOrder) {
    BookBuilder b;
    book_builder_add(b, {50, 7, 1, 2});
    book_builder_add(b, {10, 3, 1, 0});
    // Key 50 gets moves 7 and 5 in that order, and the later repeat of 7 adds to the first entry:
    // games 1 + 1 = 2, half points 2 + 2 = 4.
    book_builder_add(b, {50, 5, 1, 1});
    // This key sorts after key 50 because ~0 is the largest unsigned key.
    book_builder_add(b, {~u64{0}, 9, 1, 2});  // keys compare unsigned
    book_builder_add(b, {50, 7, 1, 2});
    ASSERT_EQ(b.entries.size(), 4u);
    EXPECT_EQ(b.entries[0].key, 10u);
    EXPECT_EQ(b.entries[1].move, 7u);
    EXPECT_EQ(b.entries[1].weight, 2);
    EXPECT_EQ(b.entries[1].score, 4);
    EXPECT_EQ(b.entries[2].move, 5u);
    EXPECT_EQ(b.entries[3].key, ~u64{0});
}

TEST(BookBuilder, CountersAreHalvedBeforeTheyWrap) {
    // Draws: the games count passes 32768 first (at 32769 games).
    BookBuilder draws;
    // The other move on key 1 starts at 4 games and 6 half points, so the halving shows on it too.
    book_builder_add(draws, {1, 2, 4, 6});
    for (int i = 0; i < 32769; ++i) book_builder_add(draws, {1, 1, 1, 1});
    ASSERT_EQ(draws.entries.size(), 2u);
    EXPECT_EQ(draws.entries[0].weight, 2);  // 4 -> 2 and 6 -> 3 for the other move of the key
    EXPECT_EQ(draws.entries[0].score, 3);
    // Move 1 ends at 16385 games and 16385 half points after the halving.
    EXPECT_EQ(draws.entries[1].weight, 16385);
    EXPECT_EQ(draws.entries[1].score, 16385);
    // Wins: the points pass 65535 first, at 32768 games (65536 half points).
    BookBuilder wins;
    // Each win adds 2 half points, so after 32768 games the points reach 65536, and both counters
    // are halved: 32768 games to 16384 and 65536 points to 32768.
    for (int i = 0; i < 32768; ++i) book_builder_add(wins, {1, 1, 1, 2});
    ASSERT_EQ(wins.entries.size(), 1u);
    EXPECT_EQ(wins.entries[0].weight, 16384);
    EXPECT_EQ(wins.entries[0].score, 32768);
}

TEST(WriteBook, MinScoreInPercent) {
    BookBuilder b;
    book_builder_add(b, {1, 1, 3, 3});  // 3 games, 3 half points: a share of 0.5
    book_builder_add(b, {2, 1, 3, 2});  // 2 half points: 0.33
    book_builder_add(b, {3, 1, 3, 0});  // nothing scored: never written
    TempFile out("pmo");
    // A minscore of 50 keeps only a share of at least 50 percent, so key 1 is the only entry
    // written.
    const std::string text = printed([&] { EXPECT_TRUE(write_book(b, out.c_str(), 1, 50, false)); });
    EXPECT_EQ(text, "->" + out.str() + " [1 positions, 1 entries, 16 bytes total]\n\n");
    const auto book = read_native_book(out.str());
    ASSERT_EQ(book.size(), 1u);
    EXPECT_EQ(book[0].key, 1u);
    // The written weight of 3 equals the entry's half points.
    EXPECT_EQ(book[0].weight, 3);
}

struct MergeFixture : ::testing::Test {
    // Merges and opens can leave a book open, and closing it after each test keeps that state out
    // of the next test.
    void TearDown() override { close_current_book(); }
};

TEST_F(MergeFixture, FirstBookWinsWherePositionsMeet) {
    TempFile a("a"), b("b"), out("out");
    write_native_book(a.str(), {{1, 10, 1, 0}, {5, 50, 1, 0}, {5, 51, 1, 0}});
    write_native_book(b.str(), {{0, 1, 1, 0}, {5, 99, 1, 0}, {7, 70, 1, 0}, {~u64{0}, 80, 1, 0}});
    // Key 5 appears in both books, so b's move 99 is the one skipped entry, and a's moves 50 and
    // 51 stay.
    const std::string text = printed([&] { merge_books(a.c_str(), b.c_str(), out.c_str()); });
    EXPECT_EQ(text, "\n\"" + a.str() + "\" + \"" + b.str() + "\" -> \"" + out.str() + "\"\n\n1 entries skipped... done\n\n");
    std::vector<std::pair<u64, Move>> got;
    for (const BookEntry& e : read_native_book(out.str())) got.emplace_back(e.key, e.move);
    // The output is in key order across both inputs, with ~0 last.
    const std::vector<std::pair<u64, Move>> expected{{0, 1}, {1, 10}, {5, 50}, {5, 51}, {7, 70}, {~u64{0}, 80}};
    EXPECT_EQ(got, expected);
}

TEST_F(MergeFixture, BookWithItselfAndOutputOverAnInput) {
    TempFile a("a");
    write_native_book(a.str(), {{1, 10, 1, 0}, {5, 50, 1, 0}, {9, 90, 1, 0}});
    const std::string before = read_bytes(a.str());
    TempFile out("out");
    // Merging a book with itself skips all three entries of the second copy and reproduces the
    // file byte for byte.
    EXPECT_NE(printed([&] { merge_books(a.c_str(), a.c_str(), out.c_str()); }).find("3 entries skipped... done"),
              std::string::npos);
    EXPECT_EQ(read_bytes(out.str()), before);
    // Writing over an input must not lose it before it is read.
    TempFile b("b");
    write_native_book(b.str(), {{3, 30, 1, 0}});
    // The output path is input a itself, and the result must hold a's three entries plus b's one.
    printed([&] { merge_books(a.c_str(), b.c_str(), a.c_str()); });
    EXPECT_EQ(read_native_book(a.str()).size(), 4u);
}

TEST_F(MergeFixture, MissingInputsAndUncreatableOutput) {
    auto start = board(START_FEN);
    TempFile a("a"), book("book");
    write_native_book(a.str(), {{1, 10, 1, 0}});
    write_native_book(book.str(), {{start->state->key, find_move(*start, "e2e4"), 1, 0}});
    // Opening a book here lets the test see that the failed merge closes it.
    printed([&] { open_book(book.c_str(), *start); });
    ASSERT_TRUE(book_open.load());
    const std::string missing = ::testing::TempDir() + "pelmoth_missing.pmo";
    // A missing second input stops the merge after the header line, and nothing more is printed.
    EXPECT_EQ(printed([&] { merge_books(a.c_str(), missing.c_str(), "x"); }),
              "\n\"" + a.str() + "\" + \"" + missing + "\" -> \"x\"\n\n");
    // The failed merge has also closed the book that was open.
    EXPECT_FALSE(book_open.load());
    EXPECT_EQ(current_book, nullptr);
    const std::string bad = ::testing::TempDir() + "pelmoth_no_dir/out.pmo";
    // An output that cannot be created prints an error line with no errno in this path.
    EXPECT_NE(printed([&] { merge_books(a.c_str(), a.c_str(), bad.c_str()); }).find("Error creating output file\n"),
              std::string::npos);
}

}  // namespace
}  // namespace pelmoth_test
