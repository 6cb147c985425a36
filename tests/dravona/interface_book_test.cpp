// The opening book: record format, cluster index, weights and pruning, the
// choice, and learning in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "board/makemove.h"
#include "interface/book.h"
#include "board/notation.h"
#include "search/score_sheet.h"
#include "test_util.h"

namespace dravona {
namespace {

using test::Record;

// Makes a book choice for the given move number with the given flags and win, draw and loss
// counts; its second field, 0x1000 plus the move, differs from move to move.
book_choice choice(u32 flags, u32 w, u32 d, u32 l, u32 move = 1) {
    return book_choice{move, 0x1000 + move, be_info(flags, w, d, l)};
}

TEST(Book, WeightsOfSingleMoves) {
    // Weights of lone entries: 3 wins and a draw give 38, no games give 1, only losses give 0, and
    // 65535 wins give 655360.
    EXPECT_EQ(probnumber(book_entry{1, be_info(0, 3, 1, 0)}), 38u);
    EXPECT_EQ(probnumber(book_entry{1, be_info(0, 0, 0, 0)}), 1u);
    EXPECT_EQ(probnumber(book_entry{1, be_info(0, 0, 0, 5)}), 0u);
    EXPECT_EQ(probnumber(book_entry{1, be_info(0, 65535, 0, 0)}), 655360u);
}

// booklist_sort reorders the list in place and fills w in that order; the moves are read back from
// the sorted list when asked for.
std::vector<u32> sorted_weights(std::vector<book_choice> list, std::vector<u32>* moves = nullptr) {
    std::vector<u32> w(list.size());
    booklist_sort(list.data(), w.data(), static_cast<u32>(list.size()));
    if (moves) {
        moves->clear();
        for (const auto& c : list) moves->push_back(c.move);
    }
    return w;
}

TEST(Book, PruningAndOrder) {
    std::vector<u32> moves;
    // 38, 1 and 1: the limit is 40 / 8 = 5, so only the first stays.
    EXPECT_EQ(sorted_weights({choice(0, 0, 0, 0, 1), choice(0, 3, 1, 0, 2), choice(0, 0, 0, 0, 3)}, &moves),
              (std::vector<u32>{38, 0, 0}));
    // The choice weighing 38, move 2, sorts first.
    EXPECT_EQ(moves[0], 2u);
    // Five equal moves: the fifth is dropped, the four others share evenly.
    std::vector<book_choice> five;
    for (u32 m = 1; m <= 5; ++m) five.push_back(choice(0, 1, 0, 0, m));
    const std::vector<u32> w = sorted_weights(five);
    EXPECT_EQ(w, (std::vector<u32>{20, 20, 20, 20, 0}));
    double prob[5];
    // bookprob_norm gives each weight's share of their sum: 20 out of 80 is 0.25, and the dropped
    // move gets 0.
    bookprob_norm(w.data(), 5, prob);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(prob[i], 0.25);
    EXPECT_DOUBLE_EQ(prob[4], 0.0);
    // A lone '!' move, even one that always lost, is the only choice.
    EXPECT_EQ(sorted_weights({choice(0, 9, 0, 0, 1), choice(BOOK_GOOD, 0, 0, 3, 2)}, &moves),
              (std::vector<u32>{2, 0}));
    EXPECT_EQ(moves[0], 2u);
    // '?' weighs nothing; a learned move is passed over while another plays.
    EXPECT_EQ(sorted_weights({choice(BOOK_BAD, 9, 0, 0, 1), choice(0, 1, 0, 0, 2)}), (std::vector<u32>{20, 0}));
    EXPECT_EQ(sorted_weights({choice(BOOK_LEARNED, 1, 0, 0, 1), choice(0, 1, 0, 0, 2)}, &moves),
              (std::vector<u32>{20, 0}));
    EXPECT_EQ(moves[0], 2u);
    // Alone, a learned move is not passed over and keeps its weight of 20.
    EXPECT_EQ(sorted_weights({choice(BOOK_LEARNED, 1, 0, 0, 1)}), (std::vector<u32>{20}));

    // random_select returns 0 for all-zero weights and for an empty list; with one nonzero weight
    // at position 1 it returns 1 and sets index to 1.
    u32 index = 99;
    const u32 none[2] = {0, 0};
    EXPECT_EQ(random_select(none, 2, &index), 0);
    EXPECT_EQ(random_select(none, 0, &index), 0);
    const u32 one[3] = {0, 7, 0};
    ASSERT_EQ(random_select(one, 3, &index), 1);
    EXPECT_EQ(index, 1u);
}

// A record is 15 bytes: the key low byte first, then wins, draws and losses as two little-endian
// bytes each, then one flag byte, 5 for GOOD and LEARNED together here.
TEST(Book, RecordBytesAreLittleEndian) {
    unsigned char r[BOOK_RECORD];
    be_pack(0x0102030405060708ull, be_info(BOOK_GOOD | BOOK_LEARNED, 0x1234, 0xABCD, 0xFFFF), r);
    const unsigned char want[BOOK_RECORD] = {8, 7, 6, 5, 4, 3, 2, 1, 0x34, 0x12, 0xCD, 0xAB, 0xFF, 0xFF, 5};
    EXPECT_TRUE(std::equal(r, r + BOOK_RECORD, want));
}

// A book file in a temporary directory, written from entries in key order.
struct BookFile {
    std::string path;
    // The entries are sorted by key before writing, so the file is in key order; end_record
    // appends one more record after them.
    explicit BookFile(std::vector<book_entry> entries, bool end_record = true) {
        char tmpl[] = "/tmp/dravona-book-XXXXXX";
        // mkstemp creates the file and picks its name; the descriptor is closed and the file is
        // opened again with fopen.
        const int fd = mkstemp(tmpl);
        close(fd);
        path = tmpl;
        std::sort(entries.begin(), entries.end(), [](const book_entry& a, const book_entry& b) { return a.key < b.key; });
        std::FILE* f = std::fopen(path.c_str(), "wb");
        for (const auto& e : entries) fwrite_be(f, e);
        if (end_record) fwrite_be(f, book_entry{0, 0});
        std::fclose(f);
    }
    // The file is deleted when the BookFile goes out of scope.
    ~BookFile() { std::remove(path.c_str()); }
};

// Returns the key after the move and then takes the move back, so pos is left as it was.
u64 key_after(position_record* pos, const char* coord) {
    const u32 m = findmove_fromstr(pos, coord);
    EXPECT_TRUE(makemove_verify(pos, m));
    const u64 k = pos->key;
    unmakemove(pos, m);
    return k;
}

TEST(Book, ChoicesFromTheFirstAndLastClustersAndLearning) {
    Record r;
    ASSERT_TRUE(test::load(&r.pos, test::START_FEN));
    const u64 start = r.pos.key;
    // Each move's book key comes from bksig_get of the start key and the key after the move.
    const u64 e4 = bksig_get(start, key_after(&r.pos, "e2e4"));
    const u64 d4 = bksig_get(start, key_after(&r.pos, "d2d4"));
    // Strangers at the very start and end of the key range frame the moves.
    BookFile file({{1, be_info(0, 1, 0, 0)},
                   {e4, be_info(BOOK_LEARNED, 3, 1, 0)},
                   {d4, be_info(0, 0, 0, 65535)},
                   {~u64{0}, be_info(0, 1, 0, 0)}});
    book_handle b;
    ASSERT_EQ(bookinit(&b, file.path.c_str()), 1);
    // index[BOOK_CLUSTERS] is expected to count the four entries written.
    EXPECT_EQ(b.index[BOOK_CLUSTERS], 4u);
    book_entry e;
    // Keys 1 and the largest key are found in the first and last parts of the file; key 2 is
    // absent, so bookpeek returns 0.
    EXPECT_EQ(bookpeek(&b, 1, &e), 1);
    EXPECT_EQ(bookpeek(&b, ~u64{0}, &e), 1);
    EXPECT_EQ(bookpeek(&b, 2, &e), 0);

    book_choice list[BOOK_LIST_MAX];
    // Only e2e4 and d2d4 from the start position are in the book, so two choices come back.
    ASSERT_EQ(bookchoices(&r.pos, &b, BOOK_LIST_MAX, list), 2u);
    // e2e4 is learned but d2d4 weighs nothing (all losses), so e2e4 plays
    // and, with learning on, loses its mark.
    char text[1024];
    EXPECT_EQ(bookdochoose(&b, &r.pos, text, sizeof text), findmove_fromstr(&r.pos, "e2e4"));
    // The text lists every book choice, not only the one that was played.
    EXPECT_NE(std::string(text).find("e4 "), std::string::npos);
    EXPECT_NE(std::string(text).find("d4 "), std::string::npos);
    ASSERT_EQ(bookpeek(&b, e4, &e), 1);
    // Read back from the book itself, the move that was played has lost its BOOK_LEARNED mark.
    EXPECT_EQ(be_flags(e) & BOOK_LEARNED, 0u);
    bookdone(&b);

    // Learning a loss on d2d4, already at 65535 losses.
    ASSERT_EQ(bookinit(Book2, file.path.c_str()), 1);
    score_sheet* sheet = new score_sheet;
    sheet_clear(sheet, test::START_FEN);
    // d2d4 is put on the game sheet from the start position, so the result of -1 is learned on
    // that move.
    ASSERT_EQ(playthemove(&r.pos, sheet, findmove_fromstr(&r.pos, "d2d4"), id_result{0, 0, 0}, 1), 1);
    booklearn_result(sheet, r.pos.key, -1);
    ASSERT_EQ(bookpeek(Book2, d4, &e), 1);
    EXPECT_EQ(be_wins(e), 0u);
    EXPECT_EQ(be_draws(e), 0u);
    // One more loss on top of 65535 does not overflow: the count ends at 32768, wins and draws
    // stay at zero, and the move gets the learned mark.
    EXPECT_EQ(be_losses(e), 32768u);
    EXPECT_EQ(be_flags(e) & BOOK_LEARNED, u32{BOOK_LEARNED});
    bookdone(Book2);
    delete sheet;
}

TEST(Book, BrokenFilesLoadSafely) {
    // Files filled with 0x7f bytes of sizes 0, 14, 16 and 29: none holds a whole record, or a part
    // record follows whole ones.
    for (long size : {0L, 14L, 16L, 29L}) {
        char tmpl[] = "/tmp/dravona-book-XXXXXX";
        const int fd = mkstemp(tmpl);
        std::vector<char> bytes(static_cast<size_t>(size), '\x7f');
        if (size) {
            ASSERT_EQ(write(fd, bytes.data(), bytes.size()), size);
        }
        close(fd);
        book_handle b;
        EXPECT_EQ(bookinit(&b, tmpl), 1) << size;
        // Each file still opens, and the count is its whole records: 14/15 = 0, 16/15 = 1, 29/15 =
        // 1.
        EXPECT_EQ(b.index[BOOK_CLUSTERS], static_cast<u64>(size / 15)) << size;
        Record r;
        ASSERT_TRUE(test::load(&r.pos, test::START_FEN));
        // No move is chosen from such a file, even with a null text buffer of size 0.
        EXPECT_EQ(bookdochoose(&b, &r.pos, nullptr, 0), 0u);
        bookdone(&b);
        std::remove(tmpl);
    }
    book_handle b;
    // A directory or a missing path fails to open, and bookinit returns 0.
    EXPECT_EQ(bookinit(&b, "/tmp"), 0);   // a directory
    EXPECT_EQ(bookinit(&b, "/nonexistent/book.bin"), 0);
}

}  // namespace
}  // namespace dravona
