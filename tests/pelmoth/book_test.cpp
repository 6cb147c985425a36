// Book keys, record formats, probing, weighted picks and format detection.
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>

#include "book_test_util.h"

namespace pelmoth_test {
namespace {

// TearDown closes whatever book a test left as the current one, so a book opened by open_book or
// set_book_file in one test cannot change what a later test sees in current_book or book_open.
struct BookFixture : ::testing::Test {
    void TearDown() override { close_current_book(); }
};

TEST(PolyglotRandom, CompiledTableMatchesTheDataFile) {
    std::ifstream in(std::string(PROJECT_DATA_DIR) + "/polyglot-random64.txt");
    ASSERT_TRUE(in);
    std::string line;
    int i = 0;
    // Lines that are empty or start with '#' are skipped; every other line is read as a
    // hexadecimal number and compared in order with the next entry of the compiled table.
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // Stops before reading past the compiled table if the file has too many data lines; the
        // check after the loop catches a file with too few.
        ASSERT_LT(i, 781);
        EXPECT_EQ(polyglot_random[i], std::stoull(line, nullptr, 16)) << "key " << i;
        ++i;
    }
    EXPECT_EQ(i, 781);
}

TEST(PolyglotKey, PublishedKeysOfOpeningLines) {
    // The en-passant file counts only when a pawn can take: not after 1.e4,
    // but after 1.e4 d5 2.e5 f5 (exf6 possible).
    struct Row {
        std::vector<const char*> moves;
        u64 key;
    };
    const Row rows[] = {
        {{}, 0x463B96181691FC9CULL},
        {{"e2e4"}, 0x823C9B50FD114196ULL},
        {{"e2e4", "d7d5"}, 0x0756B94461C50FB0ULL},
        {{"e2e4", "d7d5", "e4e5"}, 0x662FAFB965DB29D4ULL},
        {{"e2e4", "d7d5", "e4e5", "f7f5"}, 0x22A48B5A8E47FF78ULL},
        {{"e2e4", "d7d5", "e4e5", "f7f5", "e1e2"}, 0x652A607CA3F242C1ULL},
        {{"e2e4", "d7d5", "e4e5", "f7f5", "e1e2", "e8f7"}, 0x00FDD303C946BDD9ULL},
    };
    // Each row plays its moves from the start position and compares the resulting key with the
    // published one; the FEN is printed on a mismatch so the failing position can be seen.
    for (const Row& r : rows) {
        auto pos = board(START_FEN);
        // A deque keeps earlier elements at fixed addresses as play appends new states, which a
        // vector could not do once it reallocates.
        std::deque<PositionState> states;
        for (const char* m : r.moves) play(*pos, states, {m});
        EXPECT_EQ(polyglot_key(*pos), r.key) << fen_of(*pos);
    }
}

// Each field is written least significant byte first, in the order key, move, weight, score. For
// example, the key 0x0102030405060708 becomes the bytes 08 07 … 01, and the weight 0x1112 becomes
// 12 11. Decoding the 16 bytes must give back every field.
TEST(NativeRecord, LittleEndianLayout) {
    const BookEntry e{0x0102030405060708ULL, 0x0A0B0C0Du, 0x1112, 0x2122};
    unsigned char raw[BOOK_RECORD_BYTES];
    encode_native(e, raw);
    const unsigned char expected[16] = {8, 7, 6, 5, 4, 3, 2, 1, 0x0D, 0x0C, 0x0B, 0x0A, 0x12, 0x11, 0x22, 0x21};
    // Comparing the bytes as strings makes a failure print all 16 bytes instead of a bare false.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), 16), std::string(reinterpret_cast<const char*>(expected), 16));
    const BookEntry back = decode_native(raw);
    EXPECT_EQ(back.key, e.key);
    EXPECT_EQ(back.move, e.move);
    EXPECT_EQ(back.weight, e.weight);
    EXPECT_EQ(back.score, e.score);
}

// Two sorted eight-record books are built. In the first, the probed key sits only in the first
// record, followed by key+1 … key+7. In the second, it sits only in the last record, after key-7 …
// key-1. A search that misses either end of the range fails here.
TEST_F(BookFixture, KeyHeldOnlyByTheFirstOrTheLastRecordIsFound) {
    auto pos = board(START_FEN);
    const u64 key = pos->state->key;
    // These bounds keep key+7 and key-7 from wrapping around u64, so both books stay in ascending
    // key order.
    ASSERT_GT(key, 10u);
    ASSERT_LT(key, ~u64{0} - 10);
    const Move e4 = find_move(*pos, "e2e4");
    const Move other = find_move(*pos, "d2d4");
    std::vector<BookEntry> first{{key, e4, 5, 0}}, last;
    for (u64 k = 1; k <= 7; ++k) first.push_back({key + k, other, 1, 0});
    for (u64 k = 7; k >= 1; --k) last.push_back({key - k, other, 1, 0});
    last.push_back({key, e4, 5, 0});
    for (const auto* entries : {&first, &last}) {
        TempFile file("book");
        write_native_book(file.str(), *entries);
        NativeBook book;
        ASSERT_TRUE(book.open(file.c_str()));
        // One slot beyond the maximum holds the zero move that ends the list, which the check on
        // list[1] relies on.
        BookMove list[BOOK_MAX_MOVES + 1];
        ASSERT_EQ(book_probe(book, *pos, list), 1);
        EXPECT_EQ(list[0].move, e4);
        EXPECT_EQ(list[0].weight, 5u);
        EXPECT_EQ(list[1].move, 0u);
        // With one candidate, the pick must return it whatever the random draw.
        EXPECT_EQ(book_pick(book, *pos), e4);
    }
}

// The impossible record comes first and has the larger weight. It must be dropped, not returned or
// counted toward the pick.
TEST_F(BookFixture, IllegalRecordsAreSkipped) {
    auto pos = board(START_FEN);
    const u64 key = pos->state->key;
    const Move e4 = find_move(*pos, "e2e4");
    const Move ghost = make_move(sq("e4"), sq("e5"), WHITE_PAWN);  // no pawn on e4
    TempFile both("book"), alone("book");
    write_native_book(both.str(), {{key, ghost, 7, 0}, {key, e4, 1, 0}});
    write_native_book(alone.str(), {{key, ghost, 7, 0}});
    NativeBook book;
    ASSERT_TRUE(book.open(both.c_str()));
    BookMove list[BOOK_MAX_MOVES + 1];
    ASSERT_EQ(book_probe(book, *pos, list), 1);
    EXPECT_EQ(list[0].move, e4);
    // The same NativeBook object is reopened on a second file. A book whose only record is illegal
    // gives no probe results and a pick of 0.
    ASSERT_TRUE(book.open(alone.c_str()));
    EXPECT_EQ(book_probe(book, *pos, list), 0);
    EXPECT_EQ(book_pick(book, *pos), 0u);
}

TEST_F(BookFixture, WeightsThreeAndOneComeOutThreeToOne) {
    auto pos = board(START_FEN);
    const Move e4 = find_move(*pos, "e2e4"), d4 = find_move(*pos, "d2d4");
    TempFile file("book");
    write_native_book(file.str(), {{pos->state->key, e4, 3, 0}, {pos->state->key, d4, 1, 0}});
    NativeBook book;
    ASSERT_TRUE(book.open(file.c_str()));
    // A fixed seed makes the 4000 draws the same on every run. Weights 3 and 1 give an expected
    // 3000 picks of e4, and the test allows 150 either way.
    std::srand(12345);
    int e4s = 0, d4s = 0;
    for (int i = 0; i < 4000; ++i) {
        const Move m = book_pick(book, *pos);
        e4s += m == e4;
        d4s += m == d4;
    }
    // Every pick must be one of the two book moves, never 0.
    EXPECT_EQ(e4s + d4s, 4000);
    EXPECT_NEAR(e4s, 3000, 150);
}

// A legal record with weight 0 still gives no move, so the pick returns 0.
TEST_F(BookFixture, ZeroWeightsGiveNoMove) {
    auto pos = board(START_FEN);
    TempFile file("book");
    write_native_book(file.str(), {{pos->state->key, find_move(*pos, "e2e4"), 0, 0}});
    NativeBook book;
    ASSERT_TRUE(book.open(file.c_str()));
    EXPECT_EQ(book_pick(book, *pos), 0u);
}

TEST_F(BookFixture, OpenBookDetectsTheFormat) {
    auto start = board(START_FEN);
    const u64 key = start->state->key;
    TempFile native("native"), poly("poly"), empty("empty"), ragged("ragged");
    write_native_book(native.str(), {{key, find_move(*start, "e2e4"), 1, 0}});
    // The Polyglot records are keyed by polyglot_key, while the native book uses the position's
    // own state key.
    write_text(poly.str(), polyglot_record(polyglot_key(*start), sq("e2"), sq("e4"), 0, 1) +
                               polyglot_record(polyglot_key(*start), sq("d2"), sq("d4"), 0, 1));
    write_text(empty.str(), "");
    // A tail shorter than a record is not read.
    write_text(ragged.str(), read_bytes(native.str()) + "1234567");

    struct Row {
        const TempFile* file;
        std::string text;
        bool ok;
    };
    // Each row gives the printed line, the return value, the book_open flag and whether
    // current_book is set. For the ragged file, 16 + 7 = 23 bytes hold one whole record, so it
    // reports 1 entry.
    const Row rows[] = {
        {&native, "Opening book: \"" + native.str() + "\" - 1 entries [native]\n", true},
        {&poly, "Opening book: \"" + poly.str() + "\" - 2 entries [polyglot]\n", true},
        {&empty, "Opening book: \"" + empty.str() + "\" - unknown book format\n", false},
        {&ragged, "Opening book: \"" + ragged.str() + "\" - 1 entries [native]\n", true},
    };
    for (const Row& r : rows) {
        bool ok = false;
        EXPECT_EQ(printed([&] { ok = open_book(r.file->c_str(), *start); }), r.text);
        EXPECT_EQ(ok, r.ok);
        EXPECT_EQ(book_open.load(), r.ok);
        EXPECT_EQ(current_book != nullptr, r.ok);
    }
    // A missing file prints "not found" and leaves no book. An empty path prints nothing at all
    // and returns false.
    const std::string missing = ::testing::TempDir() + "pelmoth_no_such_book.pmo";
    EXPECT_EQ(printed([&] { EXPECT_FALSE(open_book(missing.c_str(), *start)); }),
              "Opening book \"" + missing + "\" not found\n");
    EXPECT_EQ(current_book, nullptr);
    EXPECT_EQ(printed([&] { EXPECT_FALSE(open_book("", *start)); }), "");
}

// Each row writes one Polyglot record and checks that the probe turns it into an engine move. That
// move must have the expected SAN, carry the expected flag and appear among the legal moves.
// Castling is written as the king moving onto its own rook's square, and the promotion codes 1 and
// 4 come out as the knight and queen shown in the SAN column.
TEST_F(BookFixture, PolyglotCastlingEnPassantAndPromotionDecodeToEngineMoves) {
    struct Row {
        const char* fen;
        const char* from;
        const char* to;
        int promotion;
        Move flag;  // the flag the engine's move must carry
        const char* san;
    };
    const Row rows[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1", "h1", 0, MOVE_CASTLE, "O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8", "a8", 0, MOVE_CASTLE, "O-O-O"},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5", "f6", 0, MOVE_EP, "exf6/ep"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "h2", "h4", 0, MOVE_DOUBLE, "h4"},
        {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7", "b8", 1, 0, "axb8=N"},
        {"4k3/8/8/8/8/8/7p/4K3 b - - 0 1", "h2", "h1", 4, 0, "h1=Q+"},
    };
    for (const Row& r : rows) {
        auto pos = board(r.fen);
        TempFile file("poly");
        write_text(file.str(), polyglot_record(polyglot_key(*pos), sq(r.from), sq(r.to), r.promotion, 1));
        PolyglotBook book;
        ASSERT_TRUE(book.open(file.c_str()));
        BookMove list[BOOK_MAX_MOVES + 1];
        ASSERT_EQ(book_probe(book, *pos, list), 1) << r.fen;
        const Move m = list[0].move;
        EXPECT_EQ(san_text(m, *pos), r.san);
        // A zero flag, used for the promotion rows, asks for no particular flag bit.
        EXPECT_TRUE(r.flag == 0 || (m & r.flag)) << r.fen;
        const auto legal = legal_moves(*pos);
        EXPECT_NE(std::find(legal.begin(), legal.end(), m), legal.end()) << r.fen;
    }
}

// set_book_file takes no position. The g1f3 record is keyed by the start position, so finding it
// shows the key was computed from a start position set up by set_book_file itself. The book stays
// as current_book until TearDown closes it.
TEST_F(BookFixture, SetBookFileUsesItsOwnStartPosition) {
    auto start = board(START_FEN);
    TempFile file("book");
    write_native_book(file.str(), {{start->state->key, find_move(*start, "g1f3"), 1, 0}});
    EXPECT_EQ(printed([&] { EXPECT_TRUE(set_book_file(file.c_str())); }),
              "Opening book: \"" + file.str() + "\" - 1 entries [native]\n");
    ASSERT_NE(current_book, nullptr);
    EXPECT_EQ(book_pick(*current_book, *start), find_move(*start, "g1f3"));
}

}  // namespace
}  // namespace pelmoth_test
