// The Polyglot book: the lookup of a position's records and the choice among
// them by weight for a given random draw.
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "book.h"
#include "ostrevan_test_util.h"

namespace {

using namespace ostrevan_test;

struct record {
    u64 key;
    u16 move;
    u16 weight;
};

// A Polyglot move: from and to squares as file and rank, promotion none.
u16 book_move(int from, int to) {
    return u16(file_of(to) | rank_of(to) << 3 | file_of(from) << 6 | rank_of(from) << 9);
}

class Book : public ::testing::Test {
protected:
    void SetUp() override {
        init_tables();
        path_ = std::filesystem::temp_directory_path() / ("ostrevan-book-test-" + std::to_string(getpid()) + ".bin");
    }
    void TearDown() override {
        book_close();
        std::filesystem::remove(path_);
    }
    // Writes the records (which must be sorted by key) big-endian and opens the file.
    void open_book(const std::vector<record>& records) {
        FILE* f = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (const record& r : records) {
            unsigned char b[16] = {};
            for (int i = 0; i < 8; ++i) b[i] = (unsigned char)(r.key >> (56 - 8 * i));
            b[8] = (unsigned char)(r.move >> 8), b[9] = (unsigned char)r.move;
            b[10] = (unsigned char)(r.weight >> 8), b[11] = (unsigned char)r.weight;
            std::fwrite(b, 1, 16, f);
        }
        std::fclose(f);
        book_open(path_.c_str());
        ASSERT_TRUE(book_is_open());
    }
    std::string path_;
};

// The draw r picks g = r * W / n; the first record whose running weight sum
// exceeds g is played, the first record when none does.
TEST_F(Book, WeightDecidesTheChoice) {
    const position p = from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const u16 e4 = book_move(12, 28), d4 = book_move(11, 27), c4 = book_move(10, 26);
    struct choice_case {
        std::vector<u16> weights;   // for e2e4, d2d4, c2c4 in that order
        u64 r;
        const char* chosen;
    };
    const choice_case cases[] = {
        {{90, 10}, 0, "e2e4"},  {{90, 10}, 1, "e2e4"},   // g = 0, then 50: both below 90
        {{10, 90}, 0, "e2e4"},  {{10, 90}, 1, "d2d4"},   // g = 50 passes the first 10
        {{0, 0}, 1, "e2e4"},                             // no weight at all
        {{1, 1, 1}, 2, "c2c4"}, {{1, 1, 1}, 1, "d2d4"},  // g = 2, then 1
        {{1, 1, 1}, 5, "c2c4"},                          // r is taken modulo n
    };
    const u16 moves[3] = {e4, d4, c4};
    for (const choice_case& c : cases) {
        std::vector<record> records = {{p.key - 1, d4, 500}};   // another position's record before
        for (size_t i = 0; i < c.weights.size(); ++i) records.push_back({p.key, moves[i], c.weights[i]});
        records.push_back({p.key + 1, c4, 500});                // and after
        open_book(records);
        EXPECT_EQ(text(book_choose(p, c.r)), c.chosen) << c.weights.size() << " records, r " << c.r;
    }
}

TEST_F(Book, MissingPositionAndIllegalMoveGiveNothing) {
    const position p = from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    open_book({{p.key + 1, book_move(12, 28), 1}});
    EXPECT_EQ(book_choose(p, 0), 0u);
    open_book({{p.key, book_move(12, 36), 1}});   // e2e5
    EXPECT_EQ(book_choose(p, 0), 0u);
}

}  // namespace
