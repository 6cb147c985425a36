// The PGN reader as book building uses it: which plies are booked, with
// which counts and annotations, how faulty text is reported, and that hostile
// files end the reading cleanly.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "interface/book_build.h"
#include "board/notation.h"
#include "interface/pgn_reader.h"
#include "test_util.h"

namespace dravona {
namespace {

using test::Record;

// The PGN text in a temporary stream, read into raw records.
struct Booked {
    // One raw entry per booked ply, in the order the reader wrote them.
    std::vector<book_entry> records;
    std::string out;   // what the reader printed
};

// The text goes to a temporary stream, rewound so the reader starts at its beginning; the reader's
// printing is captured for checks on its messages, and its return must be 1 even for faulty or
// hostile text.
Booked book_text(const std::string& pgn, long ply_limit, int side = BOOK_SIDE_BOTH) {
    std::FILE* in = std::tmpfile();
    std::FILE* raw = std::tmpfile();
    std::fwrite(pgn.data(), 1, pgn.size(), in);
    std::rewind(in);
    testing::internal::CaptureStdout();
    const int ok = fpgnrep2ffbe(ply_limit, side, in, raw);
    Booked b;
    b.out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ok, 1);
    // Rewound so the written records are read back from the start until fread_be fails.
    std::rewind(raw);
    for (book_entry e; fread_be(raw, &e);) b.records.push_back(e);
    std::fclose(in);
    std::fclose(raw);
    return b;
}

// The book keys of a line of coordinate moves from the start.
std::vector<u64> keys_of(const std::vector<const char*>& moves) {
    Record r;
    EXPECT_TRUE(test::load(&r.pos, test::START_FEN));
    std::vector<u64> keys;
    for (const char* m : moves) {
        const u64 before = r.pos.key;
        const u32 mv = findmove_fromstr(&r.pos, m);
        EXPECT_TRUE(mv && makemove_verify(&r.pos, mv)) << m;
        // A ply's book key joins the position key before the move with the one after it, so
        // keys[i] names the i-th move from its own position.
        keys.push_back(bksig_get(before, r.pos.key));
    }
    return keys;
}

// Counts and flags together, printable so a failed comparison shows such as "1/0/0 flags 0".
struct wdl {
    u32 w, d, l, flags;
    bool operator==(const wdl& o) const { return w == o.w && d == o.d && l == o.l && flags == o.flags; }
};
std::ostream& operator<<(std::ostream& os, const wdl& x) {
    return os << x.w << "/" << x.d << "/" << x.l << " flags " << x.flags;
}
wdl counts(const book_entry& e) { return wdl{be_wins(e), be_draws(e), be_losses(e), be_flags(e)}; }

const std::vector<const char*> OPENING = {"e2e4", "e7e5", "g1f3", "b8c6"};
const char* const OPENING_PGN = "1. e4 e5 2. Nf3 Nc6";

TEST(BookPgn, PliesSidesAndResults) {
    const std::vector<u64> keys = keys_of(OPENING);
    const wdl win{1, 0, 0, 0}, draw{0, 1, 0, 0}, loss{0, 0, 1, 0};
    struct Case {
        const char* result;   // tag and token; none for "*" without a tag
        long limit;
        int side;
        std::vector<wdl> want;   // per booked ply, in order
    } cases[] = {
        {"1-0", 0, BOOK_SIDE_BOTH, {win}},
        {"1-0", 2, BOOK_SIDE_BOTH, {win, loss, win}},
        {"0-1", 30, BOOK_SIDE_BOTH, {loss, win, loss, win}},
        {"1/2-1/2", 30, BOOK_SIDE_BOTH, {draw, draw, draw, draw}},
        {nullptr, 30, BOOK_SIDE_BOTH, {draw, draw, draw, draw}},
        {"1-0", 30, BOOK_SIDE_WHITE, {win, win}},
        {"1-0", 30, BOOK_SIDE_BLACK, {loss, loss}},
    };
    // Limit 0 books one ply and limit 2 three; under 1-0 White's plies are wins and Black's
    // losses, while a draw or "*" without a tag counts a draw for every ply. White alone books
    // plies 0 and 2, Black alone 1 and 3.
    for (const Case& c : cases) {
        const std::string tags = c.result ? "[Result \"" + std::string(c.result) + "\"]\n" : "";
        const std::string end = c.result ? c.result : "*";
        const Booked b = book_text(tags + "\n" + OPENING_PGN + " " + end + "\n", c.limit, c.side);
        ASSERT_EQ(b.records.size(), c.want.size()) << tags << c.limit;
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            // Maps record i to its ply: with Black only, i = 1 is ply 3, b8c6.
            const std::size_t ply = c.side == BOOK_SIDE_BLACK ? 2 * i + 1 : c.side == BOOK_SIDE_WHITE ? 2 * i : i;
            EXPECT_EQ(b.records[i].key, keys[ply]) << tags << " ply " << ply;
            EXPECT_EQ(counts(b.records[i]), c.want[i]) << tags << " ply " << ply;
        }
        EXPECT_NE(b.out.find("total games:       1 "), std::string::npos) << b.out;
    }
}

TEST(BookPgn, PlyLimitThirtyBooksThirtyOnePlies) {
    std::string game;
    // Knights out and back keep every move legal; ten rounds give 40 plies, more than the limit.
    for (int i = 0; i < 10; ++i) game += " Nf3 Nf6 Ng1 Ng8";   // 40 plies
    // The limit counts plies after the first: 30 books 31 and 0 books 1.
    EXPECT_EQ(book_text(game + " 1/2-1/2\n", 30).records.size(), 31u);
    EXPECT_EQ(book_text(game + " 1/2-1/2\n", 0).records.size(), 1u);
}

TEST(BookPgn, ResultAgainstTagKeepsTheTagsResult) {
    const Booked b = book_text("[Result \"1-0\"]\n\n1. e4 e5\n0-1\n", 30);
    EXPECT_NE(b.out.find("Parsing error in line: 4"), std::string::npos) << b.out;
    EXPECT_NE(b.out.find("token: 0-1"), std::string::npos) << b.out;
    EXPECT_NE(b.out.find("'Tag' result different than 'End' result or missing"), std::string::npos);
    ASSERT_EQ(b.records.size(), 2u);
    EXPECT_EQ(counts(b.records[0]), (wdl{1, 0, 0, 0}));
    EXPECT_EQ(counts(b.records[1]), (wdl{0, 0, 1, 0}));
    // '*' against a decisive tag is reported too; against no tag it is not.
    EXPECT_NE(book_text("[Result \"0-1\"]\n1. e4 *\n", 30).out.find("'Tag' result different"), std::string::npos);
    EXPECT_EQ(book_text("1. e4 *\n", 30).out.find("Parsing error"), std::string::npos);
}

TEST(BookPgn, AnnotationsAndFaultyMoves) {
    const std::vector<u64> keys = keys_of(OPENING);
    // "!" sets BOOK_GOOD, "?" BOOK_BAD, a bare move no flags.
    Booked b = book_text("1. e4! e5? 2. Nf3 *\n", 30);
    ASSERT_EQ(b.records.size(), 3u);
    EXPECT_EQ(be_flags(b.records[0]), u32{BOOK_GOOD});
    EXPECT_EQ(be_flags(b.records[1]), u32{BOOK_BAD});
    EXPECT_EQ(be_flags(b.records[2]), 0u);

    // "e4!?" loses only its '?'; "e4!" is no move, so the game stops there
    // and the next game books again.
    b = book_text("1. e4!? e5 *\n1. e4 e5 *\n", 30);
    EXPECT_NE(b.out.find("Parsing error in line: 1"), std::string::npos) << b.out;
    EXPECT_NE(b.out.find("token: e4!"), std::string::npos) << b.out;
    // Both records come from the second game, e4 first.
    ASSERT_EQ(b.records.size(), 2u);
    EXPECT_EQ(b.records[0].key, keys[0]);

    // An illegal move, a stray number token and a stray character.
    b = book_text("1. e4 e5 2. Ke3 Nc6 *\n1. e4 0-0 *\n1. e4 e5 2. Nf3 | *\n", 30);
    EXPECT_NE(b.out.find("token: Ke3"), std::string::npos);
    EXPECT_NE(b.out.find("token: 0-0"), std::string::npos);
    // The stray character is reported with its code, 124.
    EXPECT_NE(b.out.find("unrecognized character: | :124"), std::string::npos);
    // Each game books the plies before its faulty token, two, one and three, and all three still
    // count as games.
    EXPECT_EQ(b.records.size(), 2u + 1u + 3u);
    EXPECT_NE(b.out.find("total games:       3 "), std::string::npos);
}

TEST(BookPgn, TagsCommentsAndVariationsAreSkipped) {
    // Escaped quotes keep the brackets and the inner Result tag inside the Event value, so only
    // the 1-0 tag counts.
    const std::string pgn =
        "[Event \"a \\\"quoted\\\" ] [Result \\\"0-1\\\"] name\"]\n"
        "[Result \"1-0\"]\n"
        "{ a comment ( with \"a } in quotes\" and\nlines }\n"
        "1. e4 ( 1. d4 ( 1. c4 { ) } ) d5 ) 1... e5\n"
        "( 1... c5 2. Nf3 )\n"
        "2. Nf3 Nc6 1-0\n";
    const Booked b = book_text(pgn, 30);
    // No error means the quoted "}" did not end the comment and the ")" inside a comment did not
    // end a variation.
    EXPECT_EQ(b.out.find("Parsing error"), std::string::npos) << b.out;
    const std::vector<u64> keys = keys_of(OPENING);
    ASSERT_EQ(b.records.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(b.records[i].key, keys[i]);
        // Under 1-0 White's plies are wins and Black's are not.
        EXPECT_EQ(be_wins(b.records[i]), i % 2 == 0 ? 1u : 0u);
    }
}

TEST(BookPgn, HostileTextEndsCleanly) {
    const std::string good = "\n[Result \"1-0\"]\n1. e4 e5 1-0\n";
    std::string binary;
    // Every byte value once; used twice as a binary file.
    for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
    struct Case {
        const char* name;
        std::string text;
        std::size_t records;
    } cases[] = {
        {"empty", "", 0},
        {"binary", binary + binary, 0},
        {"long token", "1. e" + std::string(100000, '4') + " *" + good, 2},
        {"long tag", "[Result \"" + std::string(100000, 'x') + "\"]" + good, 2},
        {"long number", std::string(100000, '7') + good, 2},
        {"deep nesting closed", std::string(10000, '(') + std::string(10000, ')') + good, 2},
        {"deep nesting open", good + std::string(10000, '('), 2},
        {"open comment", good + "{ never closed", 2},
        {"open quote", good + "[Event \"never closed", 2},
        {"open tag", good + "[Event", 2},
        {"moves without end", good + "1. e4 e5 2. Nf3", 5},
    };
    // Each case must end with the reader returning 1 and the given records: junk before the good
    // game leaves its two plies booked, junk after it adds none, and the unfinished game at the
    // end still books its three plies, five in all.
    for (const Case& c : cases) EXPECT_EQ(book_text(c.text, 30).records.size(), c.records) << c.name;
}

}  // namespace
}  // namespace dravona
